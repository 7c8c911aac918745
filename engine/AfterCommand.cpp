/*
 * Runs one command at a time and tells its end through ended(). start() resets the state and
 * launches the process; once it has started, its group number is known and the time limit runs.
 * take() gathers output meanwhile. stop() and the limit both go through endGroup(), which sends
 * SIGTERM and arms the grace timer for SIGKILL. The process's own end, or a failed start, leads to
 * finish(), which stops the timers and emits the outcome.
 */
#include "AfterCommand.h"

#include <QProcess>
#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The command leads a process group of its own, so that its time limit
// reaches whatever it started too (a script's children hold its output
// open).
class GroupProcess : public QProcess
{
public:
    explicit GroupProcess(QObject* parent) : QProcess(parent)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        // Runs in the child before the program is executed, so whatever the program starts is in
        // the group from the beginning.
        setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    }

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
protected:
    void setupChildProcess() override
    {
        ::setpgid(0, 0);
    }
#endif
};

} // namespace

AfterCommand::AfterCommand(QObject* parent) : QObject(parent)
{
    // Lets an Outcome travel through a queued connection.
    qRegisterMetaType<AfterCommand::Outcome>();
    limit = new QTimer(this);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this] { endGroup(End::TimedOut); });
    grace = new QTimer(this);
    grace->setSingleShot(true);
    connect(grace, &QTimer::timeout, this, [this] { signalGroup(SIGKILL); });
}

AfterCommand::~AfterCommand()
{
    if (!running()) {
        return;
    }
    // Nobody is told any more.
    disconnect(process, nullptr, this, nullptr);
    signalGroup(SIGTERM);
    // Blocks the closing program for two waits at most, about a second in all.
    if (!process->waitForFinished(ClosingGraceMs)) {
        signalGroup(SIGKILL);
        process->waitForFinished(ClosingGraceMs);
    }
}

bool AfterCommand::running() const
{
    return process != nullptr && process->state() != QProcess::NotRunning;
}

QProcessEnvironment AfterCommand::environment(const Facts& facts)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(ReportVariable), facts.report);
    env.insert(QLatin1String(FoldersVariable), facts.folders.join(QLatin1Char('\n')));
    env.insert(QLatin1String(RecordingsVariable), QString::number(facts.recordings));
    env.insert(QLatin1String(SafeVariable), QStringLiteral("1"));
    return env;
}

bool AfterCommand::start(const QStringList& words, const Facts& facts, int limitMs)
{
    if (running() || words.isEmpty()) {
        return false;
    }
    if (process != nullptr) {
        // Not deleted at once: start() may be called from a slot of ended(), which is emitted
        // inside one of the old process's own signals.
        process->deleteLater();
    }
    outcome = Outcome();
    outcome.program = words.first();
    outcome.limitMs = limitMs;
    tail.clear();
    cut = false;
    ending = false;
    endedBy = End::Exited;
    // Stays 0 until the process has started, and signalGroup() sends nothing while it is 0.
    group = 0;
    process = new GroupProcess(this);
    process->setProgram(words.first());
    process->setArguments(words.mid(1));
    process->setProcessEnvironment(environment(facts));
    // Standard error joins standard output, so the one ready signal below covers both and their
    // order is kept.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // A command that reads its input meets the end of it at once instead of waiting for ever.
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, &AfterCommand::take);
    connect(process, &QProcess::started, this, [this] {
        // The child made itself a group leader, so its process number is also the group's.
        group = process->processId();
        limit->start(outcome.limitMs);
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess sends no finished() after a failed start, so the end is told here. Other errors
        // are left alone: a crash is followed by finished(), and handling it here too would tell
        // the end twice.
        if (error == QProcess::FailedToStart) {
            outcome.error = process->errorString();
            finish(End::NotStarted);
        }
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                // Output may still be waiting to be read; it must be in tail before finish() picks
                // the last lines.
                take();
                outcome.exitCode = code;
                // Checked first, since a command ended by this class's signal would otherwise be
                // told as Crashed.
                if (ending) {
                    finish(endedBy);
                } else {
                    finish(status == QProcess::NormalExit ? End::Exited : End::Crashed);
                }
            });
    // The connections come first because a failed start can be reported within this call.
    process->start();
    return true;
}

void AfterCommand::stop()
{
    endGroup(End::Stopped);
}

void AfterCommand::take()
{
    tail += process->readAll();
    if (tail.size() > KeptBytes) {
        // With 8000 bytes kept and 1000 new ones, the oldest 808 go and 8192 stay.
        tail.remove(0, tail.size() - KeptBytes);
        cut = true;
    }
}

QStringList AfterCommand::lastLines() const
{
    QStringList lines = QString::fromUtf8(tail).split(QLatin1Char('\n'));
    // Output that ends in a line break leaves an empty last item, which is no line.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    // The first line's start was dropped with the bytes before it.
    if (cut && lines.size() > 1) {
        // A lone line stays even when its start is lost, so that some output is still shown.
        lines.removeFirst();
    }
    if (lines.size() > KeptLines) {
        lines = lines.mid(lines.size() - KeptLines);
    }
    for (QString& line : lines) {
        // Chopped before the loop below, which would turn the carriage return into a replacement
        // character.
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        // Said in a list and on a terminal: no control character gets there.
        for (QChar& c : line) {
            if (c.category() == QChar::Other_Control && c != QLatin1Char('\t')) {
                c = QChar(QChar::ReplacementCharacter);
            }
        }
    }
    return lines;
}

void AfterCommand::finish(End end)
{
    // A grace timer left running could send SIGKILL to the group of a command started later.
    limit->stop();
    grace->stop();
    outcome.end = end;
    outcome.lastLines = lastLines();
    group = 0;
    emit ended(outcome);
}

void AfterCommand::endGroup(End why)
{
    // The first reason stands: a stop() during the grace neither changes what is told nor gives
    // the command more time.
    if (!running() || ending) {
        return;
    }
    ending = true;
    endedBy = why;
    limit->stop();
    signalGroup(SIGTERM);
    grace->start(GraceMs);
}

// A negative number makes kill() reach the whole group. Zero would mean the caller's own group,
// hence the test for a group above 0.
void AfterCommand::signalGroup(int number)
{
    // Only the group this class started, while its leader has not been
    // waited for (its number cannot have gone to another process yet).
    if (group > 0 && running()) {
        ::kill(-pid_t(group), number);
    }
}
