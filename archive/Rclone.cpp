/*
 * Runs one rclone process per call and turns its exit, standard output and JSON log into a Result.
 * The run loop drains both output channels and asks the stop callback on each turn, until the
 * child has ended. The log is gathered as it arrives, feeding the progress callback on the way,
 * and is sorted into messages and errors only after the end. Between calls nothing is kept but the
 * config, the rate limit and the stop callback.
 */
#include "Rclone.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace {
// The commands that move bytes, which the rate limit applies to.
const QStringList& moving()
{
    static const QStringList commands{QStringLiteral("copyto"), QStringLiteral("copy"),
                                      QStringLiteral("cat")};
    return commands;
}

// How many of the log's last lines say why, when none is at error level.
constexpr int LastLines = 3;
// A read of standard output waits this long before looking again (and at
// the stop callback).
constexpr int ReadWaitMs = 100;
// How often a copy with a progress callback logs its figures.
const char* const StatsInterval = "--stats=250ms";

// The bytes moved, from a line of the log that carries the figures; -1 when
// the line has none.
qint64 movedBytes(const QJsonObject& entry)
{
    const QJsonValue stats = entry.value(QLatin1String("stats"));
    if (!stats.isObject()) {
        return -1;
    }
    // A line with {"stats":{"bytes":1048576}} gives 1048576; a stats object without bytes gives
    // -1, the same as no stats at all.
    return qint64(stats.toObject().value(QLatin1String("bytes")).toDouble(-1));
}
} // namespace

QString Rclone::Result::why() const
{
    if (!started) {
        return QStringLiteral("rclone could not be started");
    }
    // Asked before the errors and the signal: a stopped child has exited false too, and would
    // otherwise be reported as ended by a signal.
    if (stopped) {
        return QStringLiteral("rclone was stopped");
    }
    if (!errors.isEmpty()) {
        return errors.last();
    }
    if (!exited) {
        return QStringLiteral("rclone was ended by a signal");
    }
    return QStringLiteral("rclone ended with status %1").arg(exitCode);
}

Rclone::Rclone(const QString& config, const QString& bwlimit) : config(config), bwlimit(bwlimit) {}

QString Rclone::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("rclone"));
}

Rclone::Result Rclone::run(const QString& command, const QStringList& flags,
                           const QStringList& operands, const Sink& sink, const Moved& moved) const
{
    Result result;
    const QString path = program();
    if (path.isEmpty()) {
        // started is still false here, so ok() and notFound() are both false and why() names the
        // failed start.
        return result;
    }
    if (stopAsked()) {
        result.stopped = true;
        return result;
    }
    QStringList arguments{command};
    if (!config.isEmpty()) {
        arguments << QStringLiteral("--config=") + config;
    }
    if (!bwlimit.isEmpty() && moving().contains(command)) {
        arguments << QStringLiteral("--bwlimit=") + bwlimit;
    }
    arguments << QStringLiteral("--use-json-log");
    if (moved) {
        // The figures at the log's default level, so that they are written.
        arguments << QLatin1String(StatsInterval) << QStringLiteral("--stats-log-level=NOTICE");
    } else {
        arguments << QStringLiteral("--stats=0");
    }
    arguments << flags << QStringLiteral("--") << operands;

    QProcess child;
    child.start(path, arguments);
    if (!child.waitForStarted()) {
        return result;
    }
    result.started = true;
    // Nothing is ever written to the child, so a command that reads standard input sees its end at
    // once instead of waiting.
    child.closeWriteChannel();
    QByteArray log;
    int logRead = 0;
    const auto readLog = [&] {
        log += child.readAllStandardError();
        if (!moved) {
            return;
        }
        // Only whole lines are parsed: a line cut off by the end of a read stays behind logRead
        // until its newline arrives. The log itself is kept whole, for the sorting after the child
        // has ended.
        for (int end = log.indexOf('\n', logRead); end >= 0; end = log.indexOf('\n', logRead)) {
            const qint64 bytes =
                movedBytes(QJsonDocument::fromJson(log.mid(logRead, end - logRead)).object());
            logRead = end + 1;
            if (bytes >= 0) {
                moved(bytes);
            }
        }
    };
    while (child.state() != QProcess::NotRunning) {
        if (stopAsked()) {
            result.stopped = true;
            child.terminate();
            // The child gets TerminateGraceMs to end by itself; kill() does not wait, so the wait
            // after the loop is what sees the child gone.
            if (!child.waitForFinished(TerminateGraceMs)) {
                child.kill();
            }
            break;
        }
        // Returns early when standard output has data. A child that writes only to its log is
        // therefore still looked at, and the stop callback asked, about every 100 ms.
        child.waitForReadyRead(ReadWaitMs);
        readLog();
        const QByteArray bytes = child.readAllStandardOutput();
        if (bytes.isEmpty()) {
            continue;
        }
        if (sink) {
            sink(bytes);
        } else {
            result.out += bytes;
        }
    }
    // No time limit: after a kill this waits for the actual end, so that the exit status below is
    // final. A child that has already ended returns at once.
    child.waitForFinished(-1);
    // Output that arrived between the last read in the loop and the child's end; without this read
    // the tail of a listing or file would be lost.
    const QByteArray rest = child.readAllStandardOutput();
    if (!rest.isEmpty()) {
        if (sink) {
            sink(rest);
        } else {
            result.out += rest;
        }
    }
    // A child that was told to stop may still end normally with a status of its own; it counts as
    // not exited, so that ok() and notFound() cannot hold for a cut-off run.
    result.exited = child.exitStatus() == QProcess::NormalExit && !result.stopped;
    result.exitCode = child.exitCode();
    // Must come before the split below, as it fetches the log's last lines and reports the final
    // byte count to moved.
    readLog();

    QStringList plain;
    for (const QByteArray& line : log.split('\n')) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        // Progress figures are not messages; left in, a long copy would fill the messages with
        // several entries a second.
        if (movedBytes(entry) >= 0) {
            continue;
        }
        if (entry.isEmpty()) {
            // Before the log is set up, rclone writes plain lines.
            plain << QString::fromUtf8(line).trimmed();
            continue;
        }
        const QString message = entry.value(QLatin1String("msg")).toString().trimmed();
        result.messages << message;
        if (entry.value(QLatin1String("level")).toString() == QLatin1String("error")) {
            const QString object = entry.value(QLatin1String("object")).toString();
            result.errors << (object.isEmpty() ? message : object + QStringLiteral(": ") + message);
        }
    }
    // Only the plain lines stand in for missing errors. Of five, mid(2) keeps the last three; of
    // two, qMax turns -1 into 0 and both stay. A successful run leaves errors empty.
    if (result.errors.isEmpty() && !result.ok()) {
        result.errors = plain.mid(qMax(0, plain.size() - LastLines));
    }
    return result;
}

QString Rclone::join(const QString& remote, const QString& relative)
{
    if (relative.isEmpty()) {
        return remote;
    }
    // These remotes take the path as it is: "team:" + "a" is "team:a", where a slash would make it
    // "team:/a", and "team:dives/" + "a" gets no second slash.
    if (remote.isEmpty() || remote.endsWith(QLatin1Char(':')) ||
        remote.endsWith(QLatin1Char('/'))) {
        return remote + relative;
    }
    return remote + QLatin1Char('/') + relative;
}
