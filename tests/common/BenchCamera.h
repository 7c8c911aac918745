#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// The bench simulator's camera, run by a test: `tools/kelpy_bench_sim.py
// --camera-port 0 --card DIR` on loopback, started before any window exists so
// the settings can name its port. Every request it answers becomes one log
// line, which the test reads back as the list of request targets.
class BenchCamera
{
public:
    // Generous: a simulator on a loaded machine answers late, not never.
    static constexpr int ProcessWaitMs = 30000;

    BenchCamera() = default;
    ~BenchCamera();
    BenchCamera(const BenchCamera&) = delete;
    BenchCamera& operator=(const BenchCamera&) = delete;

    // Starts the simulator on card and waits for its READY line; false (with
    // error() saying why) when it does not come.
    bool start(const QString& card);
    int port() const { return cameraPort; }
    QString error() const { return failure; }

    // Sends one stdin command and waits for its "ok:" line.
    bool command(const QByteArray& line);
    // Waits until at least count GET lines have been logged since the last clear.
    bool waitForGets(int count, int timeoutMs = ProcessWaitMs);
    // Waits until a line starting with prefix has been logged since the last clear.
    bool waitForLine(const QByteArray& prefix, int timeoutMs = ProcessWaitMs);
    // Targets of the GET lines logged so far since the last clear.
    QList<QByteArray> gets();
    // What the camera answered each of them: "<status> <body bytes sent>".
    QList<QByteArray> answers();
    // Forgets the lines read so far (after reading what has arrived).
    void clear();
    // Sends "quit" and waits for a clean exit.
    bool stop();

private:
    void readLines();

    QProcess process;
    QByteArray pending;
    QList<QByteArray> lines;
    QString failure;
    int cameraPort = 0;
};
