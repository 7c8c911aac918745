/*
 * Turns moments into manifest text and back, keeping the offset in the text.
 */
#include "ManifestTime.h"

#include <cstdlib>

namespace {
constexpr int SecondsPerMinute = 60;
constexpr int MinutesPerHour = 60;
} // namespace

namespace ManifestTime {

QString text(const QDateTime& moment)
{
    if (!moment.isValid()) {
        return QString();
    }
    const int offset = moment.offsetFromUtc();
    const QDateTime local = moment.toOffsetFromUtc(offset);
    QString result =
        local.toString(local.time().msec() != 0 ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The sign is printed apart, so the split works on the absolute value: -19800 seconds give 330
    // minutes, hence "-05:30".
    const int minutes = std::abs(offset) / SecondsPerMinute;
    result += QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / MinutesPerHour,
                                minutes % MinutesPerHour);
    return result;
}

QDateTime parse(const QString& text)
{
    QDateTime moment = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // Changing the spec keeps the clock reading: 10:15 without an offset becomes 10:15 UTC,
    // whatever the machine's zone.
    if (moment.isValid() && moment.timeSpec() == Qt::LocalTime) {
        moment.setTimeSpec(Qt::UTC);
    }
    return moment;
}

} // namespace ManifestTime
