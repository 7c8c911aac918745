/*
 * Runs downloads through the real window against a simulated camera and checks when the command
 * from the settings is run afterwards. Before each test a small script is set as that command and
 * the file it dumps its environment to is removed, so that file's presence tells whether the
 * command ran. A test fills the card, opens the linked window, selects rows, runs the batch, then
 * reads the download details and the dumped environment.
 */
#include "BenchWindow.h"
#include "CardWindow.h"
#include "DownloadController.h"
#include "MainWindow.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace CardWindow;

namespace {
constexpr int BatchWaitMs = 30000;
// Base size only: the file at index i gets i bytes more, so three files hold 6000, 6001 and 6002
// bytes.
constexpr int RecordingBytes = 6000;
// Names a shell would act on, each would make a file if one ran it (the
// camera's list parts names at ";": none holds one).
const QStringList ShellNames{"$(touch made-by-dollar).MP4", "`touch made-by-backtick`.MP4",
                             "x|touch made-by-pipe&.MP4"};
const QStringList MadeByShell{"made-by-dollar", "made-by-backtick", "made-by-pipe"};

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as empty, so a caller that looks for something absent
    // must first check for emptiness.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QString> variablesOf(const QByteArray& bytes)
{
    QMap<QString, QString> variables;
    // Entries written by env -0 end in a NUL, so a value may hold line breaks. The empty piece
    // after the last NUL has no equals sign and is dropped below.
    for (const QByteArray& entry : bytes.split('\0')) {
        // Only the first equals sign parts name from value: "A=b=c" gives A the value "b=c".
        const int equals = entry.indexOf('=');
        if (equals > 0) {
            variables.insert(QString::fromUtf8(entry.left(equals)),
                             QString::fromUtf8(entry.mid(equals + 1)));
        }
    }
    return variables;
}
} // namespace

// The command after a download, through the window against the bench camera:
// run once every recording of the card is safe, and only then, with the
// batch's facts in its environment and no card name anywhere near a shell.
class tst_AfterHook : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void runsOnlyWhenTheCardIsSafe_data();
    void runsOnlyWhenTheCardIsSafe();
    void cardNamesNeverReachAShell();

private:
    void writeCard(const QStringList& names);
    // Clicks Download File, waits for the batch's end and its verdict.
    bool runBatch();
    QString details() const;

    Settings initial;
    QString hook;
    QString envFile;
};

void tst_AfterHook::initTestCase()
{
    QVERIFY2(startCamera(), qPrintable(failure()));
    initial = Settings::current();
    // Both paths hold a blank on purpose, so the command works only if its quoting is honoured.
    hook = qEnvironmentVariable("HOME") + "/after hook.sh";
    envFile = qEnvironmentVariable("HOME") + "/after env";
    QFile script(hook);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nenv -0 > \"$1\"\necho wrote the environment\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void tst_AfterHook::cleanupTestCase()
{
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

void tst_AfterHook::init()
{
    QVERIFY(camera.command("camera-fault none"));
    QDir(dcimFolder()).removeRecursively();
    QFile::remove(envFile);
    Settings settings = initial;
    // Quoted, as the blank in the names asks.
    settings.afterCommand = "'" + hook + "' \"" + envFile + "\"";
    // Checks the splitting here, so a quoting error shows as itself and not later as a command
    // that never ran.
    QCOMPARE(settings.afterCommandWords(), (QStringList{hook, envFile}));
    Settings::apply(settings);
}

void tst_AfterHook::cleanup()
{
    closeWindow();
    Settings::apply(initial);
    // Clears the fault that the failing row sets on B.MP4, so the rows after it start without it.
    QVERIFY(camera.command("recording-fault B.MP4 none"));
}

void tst_AfterHook::writeCard(const QStringList& names)
{
    // A failed check in this helper returns from the helper only: the test is marked failed, but
    // its caller goes on.
    QVERIFY(emptyCard());
    for (int i = 0; i < names.size(); ++i) {
        QFile file(cardDir + "/" + names.at(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(RecordingBytes + i, char('a' + i))),
                 qint64(RecordingBytes + i));
    }
}

bool tst_AfterHook::runBatch()
{
    QPushButton* download = button(window, "pushButtonDownloadFile");
    download->click();
    // The click must disable the button before it returns. If it is still enabled no batch began,
    // and the wait below would succeed at once.
    if (download->isEnabled()) {
        return false;
    }
    return QTest::qWaitFor([download] { return download->isEnabled(); }, BatchWaitMs) &&
           waitForVerdict(window);
}

QString tst_AfterHook::details() const
{
    return window->findChild<DownloadController*>()->detailsText();
}

void tst_AfterHook::runsOnlyWhenTheCardIsSafe_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<bool>("runs");
    QTest::newRow("every recording") << QList<int>{0, 1, 2} << false << true;
    QTest::newRow("one recording fails") << QList<int>{0, 1, 2} << true << false;
    // Both selected downloads succeed here, but C.MP4 stays on the card alone, so the card as a
    // whole is not safe.
    QTest::newRow("a recording left on the card") << QList<int>{0, 1} << false << false;
}

void tst_AfterHook::runsOnlyWhenTheCardIsSafe()
{
    QFETCH(QList<int>, rows);
    QFETCH(bool, failing);
    QFETCH(bool, runs);
    writeCard({"A.MP4", "B.MP4", "C.MP4"});
    if (failing) {
        QVERIFY(camera.command("recording-fault B.MP4 short-length"));
    }
    QVERIFY2(openLinked(), "the window must show and take the link report");
    browseAndSelect(rows);
    QVERIFY2(runBatch(), "the batch did not end with its verdict");
    if (!runs) {
        QVERIFY2(details().contains("The command after the offload is not run: not every "
                                    "recording of the card is safe."),
                 qPrintable(details()));
        // Nothing runs later either.
        QTest::qWait(500);
        // The file was removed in init, so if it exists now this batch's command wrote it.
        QVERIFY2(!QFile::exists(envFile), "the command ran after a batch that left a recording");
        return;
    }
    // The command can end after the verdict is shown, so the details are polled. Status 0 also
    // means the script is through, so its environment file can be read below.
    QTRY_VERIFY2_WITH_TIMEOUT(details().contains("ended with status 0."), qPrintable(details()),
                              BatchWaitMs);
    QVERIFY2(
        details().contains("The command after the offload, " + hook + ", ended with status 0."),
        qPrintable(details()));
    QVERIFY2(details().endsWith("Its last lines of output:\n  wrote the environment"),
             qPrintable(details()));
    const QMap<QString, QString> env = variablesOf(readAll(envFile));
    QCOMPARE(env.value("KELPY_SAFE"), QString("1"));
    QCOMPARE(env.value("KELPY_RECORDINGS"), QString("3"));
    QCOMPARE(env.value("KELPY_FOLDERS"), QDir::cleanPath(dcimFolder()));
    // The batch's own report, written with its generation before the command.
    const QString report = env.value("KELPY_REPORT");
    QVERIFY2(QFileInfo(report).absolutePath() == QDir::cleanPath(dcimFolder() + "ascmhl") &&
                 report.endsWith("_report.html") && QFileInfo(report).isFile(),
             qPrintable("KELPY_REPORT is not the batch's report: " + report));
}

void tst_AfterHook::cardNamesNeverReachAShell()
{
    writeCard(ShellNames);
    QVERIFY2(openLinked(), "the window must show and take the link report");
    browseAndSelect({0, 1, 2});
    QVERIFY2(runBatch(), "the batch did not end with its verdict");
    QTRY_VERIFY2_WITH_TIMEOUT(details().contains("ended with status 0."), qPrintable(details()),
                              BatchWaitMs);
    for (const QString& name : ShellNames) {
        QVERIFY2(QFile::exists(dcimFolder() + name), qPrintable(name + " was not stored"));
    }
    // An empty result must fail first: without the file, the search for "touch" would find nothing
    // and pass. Each of the card's names contains that word.
    const QByteArray env = readAll(envFile);
    QVERIFY(!env.isEmpty());
    QVERIFY2(!env.contains("touch"), "a card name is in the command's environment");
    for (const QString& made : MadeByShell) {
        // Looks in the test's working directory, HOME and the download folder, as the names create
        // relative paths and would land wherever the shell was started.
        for (const QString& where :
             {QDir::currentPath(), qEnvironmentVariable("HOME"), QDir::cleanPath(dcimFolder())}) {
            QVERIFY2(!QFile::exists(where + "/" + made), qPrintable(made + " made in " + where));
        }
    }
}

QTEST_MAIN(tst_AfterHook)
#include "tst_afterhook.moc"
