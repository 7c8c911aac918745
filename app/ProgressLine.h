#pragma once

#include "BatchProgress.h"

#include <QString>

class QFontMetrics;

// The status bar's line while a batch runs.
namespace ProgressLine {

// lead and the batch's progress in room pixels: a long name is elided in the
// middle, never below MinNamePx, so that the counts, the bytes, the speed and
// the time left always show.
QString fitted(const QString& lead, BatchProgress now, const QFontMetrics& metrics, int room);

} // namespace ProgressLine
