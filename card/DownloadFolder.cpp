#include "DownloadFolder.h"

#include <QFileInfo>
#include <QStandardPaths>

QString DownloadFolder::path()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty()) {
        return QString();
    }
    return desktop + QStringLiteral("/DCIM/");
}

bool DownloadFolder::holds(const QString& name, qint64 size)
{
    const QString folder = path();
    if (folder.isEmpty() || size < 0 || name.isEmpty()) {
        return false;
    }
    const QFileInfo file(folder + name);
    return file.isFile() && file.size() == size;
}
