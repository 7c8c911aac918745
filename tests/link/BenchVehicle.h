#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// What the simulator logs for the control link's heartbeats and both links'
// answers to them.
const QString SimSentHeartbeatLine = QStringLiteral("control: sent heartbeat AA 00 04 01 01 B0");
const QString SimControlReplyLine =
    QStringLiteral("control: received heartbeat reply AA AF 04 01 01 5F");
const QString SimGroundReplyLine =
    QStringLiteral("ground: received heartbeat reply AA AF 04 01 01 5F");

// The bench simulator's control and ground hosts, run by a test:
// `tools/kelpy_bench_sim.py --control-port 0 --ground-port 0` on loopback,
// started before any window exists so that the settings can name its ports.
// Its output lines are taken in while the test's event loop runs.
class BenchVehicle
{
public:
    static constexpr int ProcessWaitMs = 10000;

    BenchVehicle();
    ~BenchVehicle();
    BenchVehicle(const BenchVehicle&) = delete;
    BenchVehicle& operator=(const BenchVehicle&) = delete;

    // Starts the simulator with extra arguments and waits for its READY line;
    // empty, or what went wrong.
    QString start(const QStringList& arguments = {});
    int controlPort() const { return control; }
    int groundPort() const { return ground; }

    // Every line printed so far.
    const QStringList& lines() const { return output; }
    // Waits until a line equal to text stands at index from or later.
    bool waitForLine(const QString& text, int from, int timeoutMs);
    // Waits until a line starting with prefix stands at index from or later.
    bool waitForPrefix(const QString& prefix, int from, int timeoutMs);
    // Sends one stdin command and waits for its "ok:" line.
    bool command(const QString& text, int timeoutMs);
    // Sends "quit"; true when the simulator then ends cleanly with status 0.
    bool quit();

private:
    QProcess process;
    QStringList output;
    QByteArray partial;
    int control = 0;
    int ground = 0;
};
