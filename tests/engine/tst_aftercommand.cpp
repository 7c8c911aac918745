/*
 * Runs real shell commands through AfterCommand and compares the Outcome that ended() delivers
 * with what the command did. Tests that let a command finish or time out go through run(), which
 * waits in an event loop for the signal; those that stop or destroy it midway hold the
 * AfterCommand themselves. Commands leave evidence in files of a temporary folder, such as their
 * environment or a child's process number. Whether a child is gone is then read from /proc, so the
 * tests need Linux.
 */
#include "AfterCommand.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {
// Below LongLimitMs on purpose: a command that hangs under the long limit fails the wait after 20
// s, before its own limit of 60 s could end it.
constexpr int EndWaitMs = 20000;
// Short: the limit is handed in, no setting in between.
constexpr int ShortLimitMs = 300;
constexpr int LongLimitMs = 60000;
// How far past its limit (and the grace, for one that ignores SIGTERM) a
// command may still end on a loaded machine.
constexpr qint64 EndSlackMs = 3000;
// Well above what is kept: a chatty command.
constexpr int ChattyBytes = 4 * 1024 * 1024;

const char Shell[] = "/bin/sh";

// The values of a NUL-separated "NAME=value" list (env -0).
QMap<QString, QString> variablesOf(const QByteArray& bytes)
{
    QMap<QString, QString> variables;
    for (const QByteArray& entry : bytes.split('\0')) {
        const int equals = entry.indexOf('=');
        // Skips the empty entry after the final NUL, where indexOf gives -1. Only the first "="
        // splits, so "A=b=c" gives A the value "b=c".
        if (equals > 0) {
            variables.insert(QString::fromUtf8(entry.left(equals)),
                             QString::fromUtf8(entry.mid(equals + 1)));
        }
    }
    return variables;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing file and an empty one look the same to the caller.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gone, or a zombie nobody reaps yet: nothing runs under that number.
bool processGone(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists. A refusal for lack of
    // permission still means that it does.
    if (::kill(pid_t(pid), 0) != 0) {
        return errno == ESRCH;
    }
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name stands in parentheses and may itself hold spaces or ")", so the last ")"
    // counts: in "12 (a) b) Z 1" it is at 8 and the state letter at 10.
    const int close = stat.lastIndexOf(')');
    // If the process vanished since the kill(), the file reads as empty and this gives false; a
    // caller that polls gets the answer from ESRCH next time.
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}
} // namespace

class tst_AfterCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void ends_data();
    void ends();
    void environmentAndArgumentsAsGiven();
    void hangingCommandEndedAtItsLimit_data();
    void hangingCommandEndedAtItsLimit();
    void stopEndsIt();
    void chattyOutputKeptBounded();
    void destructorEndsTheGroup();

private:
    // Runs words to their end; the outcome, or the test fails.
    AfterCommand::Outcome run(const QStringList& words, int limitMs = LongLimitMs,
                              const AfterCommand::Facts& facts = {});

    // Made with the test object, because ends_data() already builds paths from it before init()
    // runs for its rows.
    QTemporaryDir dir;
};

void tst_AfterCommand::init()
{
    QVERIFY2(dir.isValid(), "no temporary folder");
}

// Problems here are only logged, and a default Outcome goes back, so the caller's comparisons have
// to catch them.
AfterCommand::Outcome tst_AfterCommand::run(const QStringList& words, int limitMs,
                                            const AfterCommand::Facts& facts)
{
    AfterCommand command;
    QSignalSpy ended(&command, &AfterCommand::ended);
    // True even for a program that cannot be executed: that failure arrives through ended() as
    // NotStarted.
    if (!command.start(words, facts, limitMs)) {
        qWarning("the command did not start");
        return {};
    }
    // wait() counts only signals emitted while it waits; the second test accepts an ended() that
    // came during start().
    if (!ended.wait(EndWaitMs) && ended.isEmpty()) {
        qWarning("the command did not end");
        return {};
    }
    // Said once.
    QTest::qWait(50);
    if (ended.size() != 1) {
        qWarning("ended() came %d times", int(ended.size()));
    }
    return ended.first().first().value<AfterCommand::Outcome>();
}

void tst_AfterCommand::ends_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lastLines");
    QTest::newRow("status 0") << QStringList{Shell, "-c", "echo done"}
                              << int(AfterCommand::End::Exited) << 0 << QStringList{"done"};
    // Both streams land in one list in the order written, so they cannot be collected apart and
    // joined afterwards.
    QTest::newRow("status 3, both streams in order")
        << QStringList{Shell, "-c", "echo out; echo err >&2; exit 3"}
        << int(AfterCommand::End::Exited) << 3 << QStringList{"out", "err"};
    QTest::newRow("no output") << QStringList{Shell, "-c", "exit 0"}
                               << int(AfterCommand::End::Exited) << 0 << QStringList();
    // The escape character becomes one replacement character, the carriage return before the
    // newline disappears, and the tab stays.
    QTest::newRow("control characters")
        << QStringList{Shell, "-c", "printf 'a\\033[2Jb\\r\\n\\tc\\n'"}
        << int(AfterCommand::End::Exited) << 0
        << QStringList{QString("a") + QChar(QChar::ReplacementCharacter) + "[2Jb", "\tc"};
    // For a crash, exitCode carries the signal's number.
    QTest::newRow("killed by a signal of its own")
        << QStringList{Shell, "-c", "echo going; kill -KILL $$"} << int(AfterCommand::End::Crashed)
        << int(SIGKILL) << QStringList{"going"};
    // The exit code of 0 in the NotStarted rows is a filler that ends() does not compare.
    QTest::newRow("no such program") << QStringList{dir.filePath("no-such-hook")}
                                     << int(AfterCommand::End::NotStarted) << 0 << QStringList();
    // A directory exists but cannot be executed, unlike the path in the row above.
    QTest::newRow("not executable")
        << QStringList{dir.path()} << int(AfterCommand::End::NotStarted) << 0 << QStringList();
}

void tst_AfterCommand::ends()
{
    QFETCH(QStringList, words);
    QFETCH(int, end);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lastLines);
    const AfterCommand::Outcome outcome = run(words);
    QCOMPARE(int(outcome.end), end);
    QCOMPARE(outcome.program, words.first());
    QCOMPARE(outcome.lastLines, lastLines);
    if (outcome.end == AfterCommand::End::NotStarted) {
        QVERIFY2(!outcome.error.isEmpty(), "a command that cannot start says why");
    } else {
        QCOMPARE(outcome.exitCode, exitCode);
    }
}

// The facts in the environment, the arguments each as one word, whatever
// they hold: nothing goes through a shell.
void tst_AfterCommand::environmentAndArgumentsAsGiven()
{
    const QString envFile = dir.filePath("env");
    const QString script = dir.filePath("hook.sh");
    QFile hook(script);
    QVERIFY(hook.open(QIODevice::WriteOnly));
    // The first argument names the file for the environment; after the shift, printf repeats its
    // format for each remaining argument. NUL separates both lists because values may contain
    // newlines.
    hook.write("#!/bin/sh\nenv -0 > \"$1\"\nshift\nprintf '%s\\0' \"$@\" > \"$0.args\"\n");
    // Linux refuses to execute a file that is still open for writing.
    hook.close();
    QVERIFY(hook.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    AfterCommand::Facts facts;
    facts.report = dir.filePath("report.html");
    // The colon in the first folder's name would make a colon-separated list ambiguous; the
    // newline join expected below keeps the two folders apart.
    facts.folders = QStringList{dir.filePath("dives/a:b"), dir.filePath("backup")};
    facts.recordings = 37;
    const QString touched = dir.filePath("touched");
    // A shell would split the first word, create the touched file from the next three, and lose
    // the empty last one.
    const QStringList arguments{"two words", "$(touch " + touched + ")", "`touch " + touched + "`",
                                "; touch " + touched, ""};
    const AfterCommand::Outcome outcome =
        run(QStringList{script, envFile} + arguments, LongLimitMs, facts);
    QCOMPARE(int(outcome.end), int(AfterCommand::End::Exited));
    QCOMPARE(outcome.exitCode, 0);
    const QMap<QString, QString> env = variablesOf(readAll(envFile));
    QCOMPARE(env.value("KELPY_REPORT"), facts.report);
    QCOMPARE(env.value("KELPY_FOLDERS"), facts.folders.join('\n'));
    QCOMPARE(env.value("KELPY_RECORDINGS"), QString("37"));
    QCOMPARE(env.value("KELPY_SAFE"), QString("1"));
    // The rest of the environment is this process's.
    QCOMPARE(env.value("HOME"), qEnvironmentVariable("HOME"));
    // The empty last argument adds a lone NUL, so the expected bytes end in two.
    QByteArray expected;
    for (const QString& argument : arguments) {
        expected += argument.toUtf8() + '\0';
    }
    QCOMPARE(readAll(script + ".args"), expected);
    QVERIFY2(!QFile::exists(touched), "an argument reached a shell");
}

void tst_AfterCommand::hangingCommandEndedAtItsLimit_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<qint64>("boundMs");
    // A child of its own holds the output open: the whole group goes.
    QTest::newRow("waits for a child")
        << "sleep 600 & echo $! > \"$0\"; wait" << qint64(ShortLimitMs) + EndSlackMs;
    // An ignored signal stays ignored in the child, so SIGTERM ends neither process and the bound
    // has to include the grace.
    QTest::newRow("ignores SIGTERM") << "trap '' TERM; sleep 600 & echo $! > \"$0\"; wait; wait"
                                     << qint64(ShortLimitMs) + AfterCommand::GraceMs + EndSlackMs;
}

void tst_AfterCommand::hangingCommandEndedAtItsLimit()
{
    QFETCH(QString, script);
    QFETCH(qint64, boundMs);
    const QString pidFile = dir.filePath("child");
    QElapsedTimer clock;
    clock.start();
    // With sh -c, the word after the script becomes its $0, which is how the script learns where
    // to write the child's number.
    const AfterCommand::Outcome outcome = run({Shell, "-c", script, pidFile}, ShortLimitMs);
    // Includes the 50 ms that run() lingers after ended(); EndSlackMs absorbs it in the upper
    // bound.
    const qint64 took = clock.elapsed();
    QCOMPARE(int(outcome.end), int(AfterCommand::End::TimedOut));
    QCOMPARE(outcome.limitMs, ShortLimitMs);
    QVERIFY2(took >= ShortLimitMs, qPrintable(QString("ended after %1 ms").arg(took)));
    QVERIFY2(took <= boundMs, qPrintable(QString("ended after %1 ms").arg(took)));
    bool read = false;
    const qint64 child = readAll(pidFile).trimmed().toLongLong(&read);
    QVERIFY2(read && child > 0, "the command's child did not say its number");
    // The child belongs to the shell, not to this process, so its end cannot be waited for
    // directly and is polled.
    QTRY_VERIFY2_WITH_TIMEOUT(processGone(child), "the command's child outlived its limit",
                              int(EndSlackMs));
}

void tst_AfterCommand::stopEndsIt()
{
    AfterCommand command;
    QSignalSpy ended(&command, &AfterCommand::ended);
    QVERIFY(command.start({Shell, "-c", "echo started; sleep 600"}, {}, LongLimitMs));
    QVERIFY2(!command.start({Shell, "-c", "exit 0"}, {}, LongLimitMs),
             "a second command started beside the first");
    QTRY_VERIFY(command.running());
    command.stop();
    // Here ended() has to come from the event loop: one emitted inside stop() would precede the
    // wait, which would then time out.
    QVERIFY(ended.wait(EndWaitMs));
    const auto outcome = ended.first().first().value<AfterCommand::Outcome>();
    QCOMPARE(int(outcome.end), int(AfterCommand::End::Stopped));
    QVERIFY(!command.running());
}

// Megabytes of output: read as they come, the end kept, bounded.
void tst_AfterCommand::chattyOutputKeptBounded()
{
    // Each line is 17 bytes with its newline, and 4194304 = 17 * 246723 + 13, so head cuts the
    // final one to "a line of out". The bare echo ends that fragment, which is why the last two
    // kept lines are left out of the comparison below.
    const QString script =
        QString("yes 'a line of output' | head -c %1; echo; echo last line").arg(ChattyBytes);
    const AfterCommand::Outcome outcome = run({Shell, "-c", script});
    QCOMPARE(int(outcome.end), int(AfterCommand::End::Exited));
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.lastLines.size() <= AfterCommand::KeptLines,
             qPrintable(QString("%1 lines kept").arg(outcome.lastLines.size())));
    QVERIFY2(outcome.lastLines.join('\n').toUtf8().size() <= AfterCommand::KeptBytes,
             "more bytes kept than the bound");
    QCOMPARE(outcome.lastLines.last(), QString("last line"));
    // The lines before the end are whole lines of the output.
    const QStringList before = outcome.lastLines.mid(0, outcome.lastLines.size() - 2);
    // Without this, the loop could pass by comparing nothing.
    QVERIFY(!before.isEmpty());
    // Discarding old output by bytes can cut a line in two; a fragment kept at the front would
    // fail here.
    for (const QString& line : before) {
        QCOMPARE(line, QString("a line of output"));
    }
}

// The program closing ends what is still running, its children too.
void tst_AfterCommand::destructorEndsTheGroup()
{
    const QString pidFile = dir.filePath("child");
    // On the heap, so that the destructor runs at a chosen moment and can be timed alone.
    auto* command = new AfterCommand;
    QVERIFY(command->start({Shell, "-c", "sleep 600 & echo $! > \"$0\"; wait", pidFile}, {},
                           LongLimitMs));
    QTRY_VERIFY(!readAll(pidFile).trimmed().isEmpty());
    const qint64 child = readAll(pidFile).trimmed().toLongLong();
    QElapsedTimer clock;
    clock.start();
    delete command;
    QVERIFY2(clock.elapsed() <= 2 * AfterCommand::ClosingGraceMs + EndSlackMs,
             "closing waited on the command");
    QTRY_VERIFY2_WITH_TIMEOUT(processGone(child), "the command's child outlived the program",
                              int(EndSlackMs));
}

// Needs no display, yet provides the application object whose event loop the signal waits rely on.
QTEST_GUILESS_MAIN(tst_AfterCommand)
#include "tst_aftercommand.moc"
