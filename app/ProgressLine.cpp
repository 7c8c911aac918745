/*
 * Measures the whole line first and shortens the name only when that line is too wide.
 */
#include "ProgressLine.h"

#include "BatchWords.h"

#include <QFontMetrics>

namespace {
// The least of a long name the line keeps.
constexpr int MinNamePx = 60;
} // namespace

QString ProgressLine::fitted(const QString& lead, BatchProgress now, const QFontMetrics& metrics,
                             int room)
{
    const QString full = lead + BatchWords::progress(now);
    if (metrics.horizontalAdvance(full) <= room) {
        return full;
    }
    const QString name = now.name;
    now.name.clear();
    // With 300 px of room and 270 px taken by the rest, the name gets 60, not 30.
    const int nameRoom =
        qMax(MinNamePx, room - metrics.horizontalAdvance(lead + BatchWords::progress(now)));
    now.name = metrics.elidedText(name, Qt::ElideMiddle, nameRoom);
    return lead + BatchWords::progress(now);
}
