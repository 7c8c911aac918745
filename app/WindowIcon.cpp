#include "WindowIcon.h"

#include <QImage>
#include <QPixmap>

namespace WindowIcon {

namespace {
// Sizes that window managers and task bars commonly ask for.
constexpr int Sides[] = {16, 24, 32, 48, 64, 128, LargestSide};
} // namespace

QIcon load(const QString& path)
{
    QIcon icon;
    const QImage image(path);
    if (image.isNull()) {
        return icon;
    }
    for (int side : Sides) {
        icon.addPixmap(QPixmap::fromImage(
            image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return icon;
}

} // namespace WindowIcon
