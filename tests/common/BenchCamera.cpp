/*
 * Runs the simulator as a child process and turns its standard output into a list of complete
 * lines that the waits and queries search. The waits share one shape: take in what has arrived,
 * look for a match, then block for more output under a single deadline for the whole wait. GET
 * lines stay in the list until clear() or a successful start(), so counts add up in between.
 * port() means something only after start() has returned true.
 */
#include "BenchCamera.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {
const QByteArray GetPrefix = "camera: GET ";
const QByteArray GetSeparator = " -> ";
} // namespace

BenchCamera::~BenchCamera()
{
    // A clean exit is tried first; a process that outlives it is killed and waited for, so no
    // child is left when the QProcess goes.
    if (process.state() != QProcess::NotRunning) {
        stop();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(ProcessWaitMs);
    }
}

bool BenchCamera::start(const QString& card)
{
    const QString source = qEnvironmentVariable("KELPY_SOURCE_DIR");
    if (source.isEmpty()) {
        failure = "KELPY_SOURCE_DIR is not set";
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps Python from leaving bytecode files in the source tree.
    env.insert("PYTHONDONTWRITEBYTECODE", "1");
    process.setProcessEnvironment(env);
    // Errors go straight to the test's own stderr, so readLines() sees standard output alone.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("python3", {source + "/tools/kelpy_bench_sim.py", "--camera-address", "127.0.0.1",
                              "--camera-port", "0", "--card", card});
    if (!process.waitForStarted(ProcessWaitMs)) {
        failure = "python3 did not start";
        return false;
    }
    // Port 0 lets the system choose, so the real port is read from here: "camera=40123" gives
    // 40123.
    const QRegularExpression ready("^READY control=- ground=- camera=(\\d+)$");
    QDeadlineTimer deadline(ProcessWaitMs);
    for (;;) {
        readLines();
        for (const QByteArray& line : lines) {
            const QRegularExpressionMatch match = ready.match(QString::fromLatin1(line));
            if (match.hasMatch()) {
                cameraPort = match.captured(1).toInt();
                lines.clear();
                return true;
            }
        }
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime()))) {
            failure = "no READY line from the simulator: " +
                      QString::fromLatin1(lines.isEmpty() ? QByteArray() : lines.join('\n'));
            return false;
        }
    }
}

bool BenchCamera::command(const QByteArray& line)
{
    process.write(line + "\n");
    // Only the matching "ok:" line is taken out; GET lines logged meanwhile stay for gets().
    const QByteArray expected = "ok: " + line;
    QDeadlineTimer deadline(ProcessWaitMs);
    for (;;) {
        readLines();
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i) == expected) {
                lines.removeAt(i);
                return true;
            }
        }
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime()))) {
            return false;
        }
    }
}

bool BenchCamera::waitForGets(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (gets().size() >= count) {
            return true;
        }
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime()))) {
            return false;
        }
    }
}

bool BenchCamera::waitForLine(const QByteArray& prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readLines();
        for (const QByteArray& line : lines) {
            if (line.startsWith(prefix)) {
                return true;
            }
        }
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime()))) {
            return false;
        }
    }
}

QList<QByteArray> BenchCamera::gets()
{
    readLines();
    QList<QByteArray> targets;
    for (const QByteArray& line : lines) {
        if (line.startsWith(GetPrefix)) {
            // The last separator counts, so a target that contains " -> " itself stays whole:
            // "camera: GET /a -> 200 512" gives "/a", and answers() gives "200 512".
            const int end = line.lastIndexOf(GetSeparator);
            targets << line.mid(GetPrefix.size(), end - GetPrefix.size());
        }
    }
    return targets;
}

QList<QByteArray> BenchCamera::answers()
{
    readLines();
    QList<QByteArray> replies;
    for (const QByteArray& line : lines) {
        if (line.startsWith(GetPrefix)) {
            replies << line.mid(line.lastIndexOf(GetSeparator) + GetSeparator.size());
        }
    }
    return replies;
}

void BenchCamera::clear()
{
    readLines();
    lines.clear();
}

bool BenchCamera::stop()
{
    if (process.state() == QProcess::NotRunning) {
        return true;
    }
    process.write("quit\n");
    // After "quit" the simulator also sees the end of its input.
    process.closeWriteChannel();
    if (!process.waitForFinished(ProcessWaitMs)) {
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void BenchCamera::readLines()
{
    // Output comes in arbitrary pieces: "ab\ncd" adds the line "ab" and keeps "cd" in pending
    // until its newline arrives.
    pending += process.readAllStandardOutput();
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        lines << pending.left(end);
        pending.remove(0, end + 1);
    }
}
