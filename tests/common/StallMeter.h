#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

// The longest gap between the ticks of a 10 ms timer on the thread that made
// it: how long that thread's event loop was held, from the meter's start on.
class StallMeter : public QObject
{
public:
    static constexpr int TickMs = 10;

    StallMeter()
    {
        connect(&timer, &QTimer::timeout, this,
                [this] { longest = qMax(longest, clock.restart()); });
        clock.start();
        timer.start(TickMs);
    }
    qint64 longestMs() const { return qMax(longest, clock.elapsed()); }

    // A sanitizer build runs everything slower: its bounds are wider.
    static bool sanitized()
    {
        return qEnvironmentVariableIsSet("ASAN_OPTIONS") ||
               qEnvironmentVariableIsSet("TSAN_OPTIONS");
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};
