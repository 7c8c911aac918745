#pragma once

#include <QVector>

#include <utility>

// The speed of a batch over its last few seconds of bytes that actually
// arrived: steady enough to read, yet following a link that slows down,
// stops (the speed falls to 0 once nothing came for the whole window) or
// recovers. Times are the caller's clock in milliseconds.
class TransferRate
{
public:
    // The window the speed is taken over.
    static constexpr qint64 WindowMs = 3000;
    // Below this much time of data, no speed is given.
    static constexpr qint64 MinSpanMs = 250;

    // Starts afresh at now, with no bytes moved.
    void restart(qint64 now);
    // Notes bytes moved at now.
    void add(qint64 bytes, qint64 now);
    // Bytes per second over the window that ends at now, or -1 while too
    // little is known.
    double bytesPerSecond(qint64 now) const;

private:
    qint64 started = -1;
    // (time, bytes moved then), oldest first, none older than the window.
    QVector<std::pair<qint64, qint64>> samples;
};
