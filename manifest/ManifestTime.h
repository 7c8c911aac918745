#pragma once

#include <QDateTime>
#include <QString>

// The manifest's moments: ISO 8601 with the offset from UTC written out
// ("2026-12-18T10:15:30+01:00"), milliseconds only when there are any.
namespace ManifestTime {

QString text(const QDateTime& moment);
// Invalid for a text that is no such moment; a moment without an offset is
// taken as UTC.
QDateTime parse(const QString& text);

} // namespace ManifestTime
