/*
 * Keeps timed byte counts in a sliding window: add() appends and trims, and bytesPerSecond()
 * divides their sum by the window's age.
 */
#include "TransferRate.h"

void TransferRate::restart()
{
    clock.start();
    samples.clear();
    inWindow = 0;
    samples.append({0, 0});
}

void TransferRate::add(qint64 bytes)
{
    if (!clock.isValid()) {
        restart();
    }
    const qint64 now = clock.elapsed();
    samples.append({now, bytes});
    inWindow += bytes;
    dropOld(now);
}

void TransferRate::dropOld(qint64 now)
{
    // The oldest sample marks the window's start; its bytes came before it.
    while (samples.size() > 2 && now - samples.at(1).first >= WindowMs) {
        samples.removeFirst();
        // With samples at 0, 1000 and 4100 ms, the first goes and the bytes of the second, now the
        // start mark, leave the sum.
        inWindow -= samples.first().second;
    }
}

double TransferRate::bytesPerSecond() const
{
    if (!clock.isValid() || samples.isEmpty()) {
        return -1;
    }
    // Measured up to now, so the speed sinks while nothing arrives.
    const qint64 span = clock.elapsed() - samples.first().first;
    if (span < MinSpanMs) {
        return -1;
    }
    return double(inWindow) * 1000.0 / double(span);
}
