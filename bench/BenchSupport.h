#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Helpers shared by the bench programs: the event loop stall meter, figures
// of this process from /proc, the settings file, and the result lines that
// bench/run.sh reads.
namespace BenchSupport {

// Measures how long the thread's event loop goes without running a 10 ms
// timer: the largest gap between two ticks is the longest stall.
class StallMeter : public QObject
{
    Q_OBJECT

public:
    static constexpr int TickMs = 10;

    explicit StallMeter(QObject* parent = nullptr);
    void start();
    void stop();
    // Largest gap between two ticks (or from start to the first tick, or from
    // the last tick to stop), in milliseconds.
    double longestGapMs() const;
    int ticks() const { return tickCount; }

private slots:
    void tick();

private:
    void note();

    QTimer timer;
    QElapsedTimer clock;
    qint64 lastNs = 0;
    qint64 longestNs = 0;
    int tickCount = 0;
};

// A field of /proc/self/status in kB (VmHWM, VmRSS), or -1.
qint64 statusKb(const char* field);
// Resets VmHWM to the current resident size (Linux 4.0 and later); false when
// the kernel refuses.
bool resetPeakResident();
// User plus system CPU time of the whole process so far, in seconds.
double cpuSeconds();

// Writes the program's settings file: every peer on a loopback address.
void writeSettings(int cameraPort, int controlPort, int groundPort);

// Runs the event loop until done() holds, checking after every event batch
// and at least every millisecond; false when timeoutMs passes first.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

// Runs the event loop for ms milliseconds, with no timer of its own beyond
// the one that ends the wait.
void pause(int ms);

// One line "RESULT <key> <value>" on standard output.
void result(const char* key, double value);
void result(const char* key, const QString& value);

// Fails the program with a message on standard error.
[[noreturn]] void fail(const QString& why);

} // namespace BenchSupport
