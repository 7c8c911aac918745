/*
 * Runs the Python simulator as a child process and turns its standard output into a growing list
 * of whole lines for tests to search. start asks for port 0 on both links and learns the real
 * ports from the READY line, so the port getters give 0 until it succeeds. Commands go in through
 * standard input and are confirmed by a line in that same list. The waits run the event loop,
 * which lets the output handler add lines meanwhile.
 */
#include "BenchVehicle.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#ifndef KELPY_PYTHON
#error "KELPY_PYTHON names the Python interpreter that runs the simulator"
#endif

BenchVehicle::BenchVehicle()
{
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
        // A read can stop in the middle of a line, so the rest stays in partial until its newline
        // comes: "READY con" followed by "trol=1\n" yields one line.
        partial += process.readAllStandardOutput();
        int end;
        while ((end = partial.indexOf('\n')) >= 0) {
            output << QString::fromUtf8(partial.left(end));
            partial.remove(0, end + 1);
        }
    });
}

BenchVehicle::~BenchVehicle()
{
    // Covers a test that ended without quit, so that no simulator outlives it.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(ProcessWaitMs);
    }
}

QString BenchVehicle::start(const QStringList& arguments)
{
    const QString source = qEnvironmentVariable("KELPY_SOURCE_DIR");
    if (source.isEmpty()) {
        return QStringLiteral("KELPY_SOURCE_DIR names the source tree");
    }
    // Starts from the inherited environment because the set given to the process replaces it. The
    // added variable keeps Python from writing bytecode files into the source tree.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(KELPY_PYTHON),
                  QStringList{source + QStringLiteral("/tools/kelpy_bench_sim.py"),
                              "--control-port", "0", "--ground-port", "0"} +
                      arguments);
    if (!process.waitForStarted(ProcessWaitMs)) {
        return QStringLiteral("the simulator must start");
    }
    const QString readyPrefix = QStringLiteral("READY ");
    if (!waitForPrefix(readyPrefix, 0, ProcessWaitMs)) {
        return QStringLiteral("the simulator prints READY once it listens");
    }
    QString ready;
    for (const QString& line : output) {
        if (line.startsWith(readyPrefix)) {
            ready = line;
            break;
        }
    }
    // "READY control=40001 ground=40002 camera=-" gives 40001 and 40002. A line with a camera port
    // does not match and is returned as an error.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^READY control=(\\d+) ground=(\\d+) camera=-$"))
            .match(ready);
    if (!m.hasMatch()) {
        return QStringLiteral("unexpected READY line: ") + ready;
    }
    control = m.captured(1).toInt();
    ground = m.captured(2).toInt();
    return QString();
}

bool BenchVehicle::waitForLine(const QString& text, int from, int timeoutMs)
{
    return QTest::qWaitFor([&] { return output.indexOf(text, from) >= 0; }, timeoutMs);
}

bool BenchVehicle::waitForPrefix(const QString& prefix, int from, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            for (int i = from; i < output.size(); ++i) {
                if (output.at(i).startsWith(prefix)) {
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

bool BenchVehicle::command(const QString& text, int timeoutMs)
{
    // Taken before the write, so that an "ok:" line from an earlier run of the same command cannot
    // count as the answer.
    const int from = output.size();
    process.write(text.toUtf8() + '\n');
    return waitForLine(QStringLiteral("ok: ") + text, from, timeoutMs);
}

bool BenchVehicle::quit()
{
    process.write("quit\n");
    // The exit status and code are meaningful only once the process has finished, hence the order.
    return process.waitForFinished(ProcessWaitMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
