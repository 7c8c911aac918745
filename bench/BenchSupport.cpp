/*
 * Gives the bench programs a common way to prepare settings, keep the event loop running, measure,
 * and print. StallMeter restarts its clock in start() and takes a gap at each timer tick and once
 * more in stop(), so the measured thread must keep returning to its event loop. The waits here run
 * that loop, which lets ticks arrive while a condition or delay is pending. Failures end the
 * process through fail().
 */
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace BenchSupport {

namespace {
// How often waitUntil looks at its condition when no event comes.
constexpr int PollMs = 1;
constexpr const char* Loopback = "127.0.0.1";
} // namespace

StallMeter::StallMeter(QObject* parent) : QObject(parent)
{
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(TickMs);
    connect(&timer, &QTimer::timeout, this, &StallMeter::tick);
}

void StallMeter::start()
{
    longestNs = 0;
    tickCount = 0;
    clock.start();
    lastNs = 0;
    timer.start();
}

void StallMeter::stop()
{
    // Counts the stretch since the last tick, so a stall still going on at the stop is not lost.
    note();
    timer.stop();
}

double StallMeter::longestGapMs() const
{
    return double(longestNs) / 1e6;
}

void StallMeter::tick()
{
    note();
    ++tickCount;
}

void StallMeter::note()
{
    const qint64 now = clock.nsecsElapsed();
    // Ticks at 10, 20 and 95 ms leave 75 ms here. An idle loop still shows about 10 ms, the
    // timer's own interval.
    longestNs = qMax(longestNs, now - lastNs);
    lastNs = now;
}

qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // The colon makes the whole field name match, not just a prefix of a longer one.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            // "VmRSS:    5120 kB" becomes "5120 kB" after the trim, then 5120.
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the peak resident size to the current one.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // 1 s 600000 us user plus 0 s 700000 us system gives 1 + 1.3 = 2.3.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void writeSettings(int cameraPort, int controlPort, int groundPort)
{
    // The clear() below wipes the user-scope file, so an unset variable stops the run before the
    // user's own settings are touched.
    if (qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty()) {
        fail(QStringLiteral("XDG_CONFIG_HOME must point at the bench's own folder"));
    }
    QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KELPY"),
                   QStringLiteral("KELPY-DownLoad"));
    file.clear();
    file.setValue(QStringLiteral("camera/address"), Loopback);
    file.setValue(QStringLiteral("camera/port"), cameraPort);
    file.setValue(QStringLiteral("control/address"), Loopback);
    file.setValue(QStringLiteral("control/port"), controlPort);
    file.setValue(QStringLiteral("ground/address"), Loopback);
    file.setValue(QStringLiteral("ground/port"), groundPort);
    file.sync();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.start(PollMs);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        // Blocks until an event comes; the poll timer guarantees one, so the time limit is still
        // checked on a quiet loop.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void result(const char* key, double value)
{
    std::printf("RESULT %s %.6g\n", key, value);
    std::fflush(stdout);
}

void result(const char* key, const QString& value)
{
    std::printf("RESULT %s %s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

void fail(const QString& why)
{
    std::fprintf(stderr, "bench: %s\n", why.toUtf8().constData());
    std::exit(1);
}

} // namespace BenchSupport
