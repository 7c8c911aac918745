/*
 * Runs the simulator as a child process and talks to it in lines: commands go to its standard
 * input, answers come from its standard output. start() has to succeed first, since it takes the
 * port from the first line.
 */
#include "BenchCamera.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {
// Limits each single wait, so a loop of several waits can last longer.
constexpr int ProcessWaitMs = 30000;
} // namespace

BenchCamera::~BenchCamera()
{
    if (process.state() != QProcess::NotRunning) {
        process.write("quit\n");
        process.closeWriteChannel();
        if (!process.waitForFinished(ProcessWaitMs)) {
            // After a kill, the second wait lets the child end before the QProcess member is
            // destroyed.
            process.kill();
            process.waitForFinished(ProcessWaitMs);
        }
    }
}

bool BenchCamera::start(const QString& cardFolder)
{
    const QString source = qEnvironmentVariable("KELPY_SOURCE_DIR");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONPATH", source + "/tools");
    env.insert("PYTHONDONTWRITEBYTECODE", "1");
    process.setProcessEnvironment(env);
    // Error output goes to the test's own, which keeps it out of the lines parsed here.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("python3", {"-m", "benchsim.camera", "--port", "0", "--card", cardFolder});
    if (!process.waitForStarted(ProcessWaitMs)) {
        reason = "python3 did not start";
        return false;
    }
    QByteArray ready;
    // readLine() may return part of a line, so pieces are joined until the newline; a timeout or
    // an early exit leaves text that the pattern rejects.
    while (!ready.endsWith('\n') && process.waitForReadyRead(ProcessWaitMs)) {
        ready += process.readLine();
    }
    const QRegularExpressionMatch match =
        QRegularExpression("^READY camera=(\\d+)\n$").match(QString::fromLatin1(ready));
    if (!match.hasMatch()) {
        reason = "no READY line: " + QString::fromLatin1(ready);
        return false;
    }
    boundPort = match.captured(1).toInt();
    return true;
}

bool BenchCamera::setFault(const QByteArray& fault)
{
    const QByteArray line = "camera-fault " + fault;
    process.write(line + "\n");
    const QByteArray expected = "ok: " + line + "\n";
    for (;;) {
        // Lines already buffered are used up before waiting, because waitForReadyRead() reports
        // only new data. Lines other than the expected one are dropped.
        while (process.canReadLine()) {
            if (process.readLine() == expected) {
                return true;
            }
        }
        if (!process.waitForReadyRead(ProcessWaitMs)) {
            reason = "the simulator did not take " + QString::fromLatin1(line);
            return false;
        }
    }
}
