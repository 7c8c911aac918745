/*
 * Keeps timed byte counts; add() drops old ones and bytesPerSecond() sums those still in the
 * window.
 */
#include "TransferRate.h"

#include <QtGlobal>

void TransferRate::restart(qint64 now)
{
    started = now;
    samples.clear();
}

void TransferRate::add(qint64 bytes, qint64 now)
{
    if (started < 0) {
        restart(now);
    }
    samples.append({now, bytes});
    while (!samples.isEmpty() && now - samples.first().first >= WindowMs) {
        samples.removeFirst();
    }
}

double TransferRate::bytesPerSecond(qint64 now) const
{
    if (started < 0) {
        return -1;
    }
    // Early on the divisor is the elapsed time: 500 bytes after 1000 ms give 500, not 167.
    const qint64 span = qMin(WindowMs, now - started);
    if (span < MinSpanMs) {
        return -1;
    }
    qint64 inWindow = 0;
    for (const auto& sample : samples) {
        // Samples age between add() calls, so they are checked again.
        if (now - sample.first < WindowMs) {
            inWindow += sample.second;
        }
    }
    return double(inWindow) * 1000.0 / double(span);
}
