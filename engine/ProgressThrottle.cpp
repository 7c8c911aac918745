#include "ProgressThrottle.h"

#include <chrono>
#include <utility>

ProgressThrottle::ProgressThrottle(Report report, Clock clock)
    : report(std::move(report)), clock(std::move(clock))
{
}

void ProgressThrottle::begin(qint64 total)
{
    bodyReceived = 0;
    bodyReported = 0;
    bodyTotal = total;
    reportedOnce = false;
}

void ProgressThrottle::add(qint64 count)
{
    bodyReceived += count;
    const bool stepDone =
        bodyTotal > 0 && bodyReceived - bodyReported >= bodyTotal / ProgressStepDivisor;
    if (!reportedOnce || stepDone || clock() - lastReportMs >= ProgressIntervalMs) {
        flush();
    }
}

void ProgressThrottle::flush()
{
    if (!pending()) {
        return;
    }
    bodyReported = bodyReceived;
    reportedOnce = true;
    lastReportMs = clock();
    report(bodyReceived, bodyTotal);
}

int ProgressThrottle::msUntilDue() const
{
    if (!reportedOnce) {
        return 0;
    }
    return int(qBound(qint64(0), ProgressIntervalMs - (clock() - lastReportMs),
                      qint64(ProgressIntervalMs)));
}

qint64 ProgressThrottle::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
