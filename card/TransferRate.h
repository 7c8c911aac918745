#pragma once

#include <QElapsedTimer>
#include <QVector>

#include <utility>

// The speed of a batch over its last few seconds: steady enough to read, yet
// following a link that slows down or recovers.
class TransferRate
{
public:
    // The window the speed is taken over.
    static constexpr qint64 WindowMs = 3000;
    // Below this much time of data, no speed is given.
    static constexpr qint64 MinSpanMs = 250;

    // Starts afresh, with no bytes moved.
    void restart();
    // Notes bytes moved just now.
    void add(qint64 bytes);
    // Bytes per second, or -1 while too little is known.
    double bytesPerSecond() const;

private:
    void dropOld(qint64 now);

    QElapsedTimer clock;
    // (time in ms since restart, bytes moved then), oldest first.
    QVector<std::pair<qint64, qint64>> samples;
    qint64 inWindow = 0;
};
