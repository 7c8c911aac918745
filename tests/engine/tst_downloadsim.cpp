/*
 * Runs the bench simulator's camera as one Python child process over a card folder with a single
 * recording, and downloads that recording once under each listed fault and again with the fault
 * off. initTestCase() starts the child, reads its port and writes it to the settings. faults()
 * switches the child's mode over stdin through command() before each transfer, then checks the
 * download folder against the bytes in recording. The child outlives the rows, so its mode holds
 * until the next command.
 */
#include "CameraFaults.h"
#include "DownloadFileThread.h"
#include "ScriptedBody.h"
#include "Settings.h"
#include "TestDisk.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {
constexpr int ProcessWaitMs = 10000;
constexpr int TransferWaitMs = 20000;
constexpr int SilentIdleMs = 500;
constexpr int RecordingBytes = 300 * 1000;
} // namespace

// The download thread against the bench simulator's camera, in each of the
// camera's fault modes: only a reply that carries the file whole is stored.
class tst_DownloadSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void faults_data();
    void faults();

private:
    bool command(const QByteArray& line);

    QProcess simulator;
    QString card;
    QString dcim;
    QByteArray recording;
};

void tst_DownloadSim::initTestCase()
{
    // faults() deletes the DCIM folder with all it holds, so a failure here has to end the run
    // first.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    const QString source = qEnvironmentVariable("KELPY_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "KELPY_SOURCE_DIR not set");

    card = qEnvironmentVariable("HOME") + "/card";
    QVERIFY(QDir().mkpath(card));
    recording = ScriptedBody::pattern(RecordingBytes);
    QVERIFY2(TestEnvironment::writeFile(card + "/20261218_101530.MP4", recording),
             "the card's recording must be written");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONPATH", source + "/tools");
    env.insert("PYTHONDONTWRITEBYTECODE", "1");
    simulator.setProcessEnvironment(env);
    // Stdout carries the READY and ok lines parsed here, so stderr is passed on instead of mixing
    // in.
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start("python3", {"-m", "benchsim.camera", "--port", "0", "--card", card});
    QVERIFY2(simulator.waitForStarted(ProcessWaitMs), "python3 did not start");
    QByteArray ready;
    // A line can arrive in pieces, so they are joined up to the newline: "READY cam" and
    // "era=40123\n" give port 40123. On a time-out or early exit the match below fails and shows
    // what came.
    while (!ready.endsWith('\n') && simulator.waitForReadyRead(ProcessWaitMs)) {
        ready += simulator.readLine();
    }
    const QRegularExpressionMatch match =
        QRegularExpression("^READY camera=(\\d+)\n$").match(QString::fromLatin1(ready));
    QVERIFY2(match.hasMatch(), ready.constData());
    const int port = match.captured(1).toInt();
    TestEnvironment::writeLoopbackSettings({port, 9, 9});
    QCOMPARE(Settings::current().cameraPort, port);
    // Ends in a slash because names are appended directly, and has to be the folder
    // TestEnvironment::downloadFolder() gives the threads.
    dcim = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/DCIM/";
}

void tst_DownloadSim::cleanupTestCase()
{
    if (simulator.state() != QProcess::NotRunning) {
        simulator.write("quit\n");
        simulator.closeWriteChannel();
        QVERIFY2(simulator.waitForFinished(ProcessWaitMs), "the simulator did not quit");
        QCOMPARE(simulator.exitCode(), 0);
    }
}

// Sends one stdin command and waits for its "ok:" line (request log lines may come first).
bool tst_DownloadSim::command(const QByteArray& line)
{
    simulator.write(line + "\n");
    const QByteArray expected = "ok: " + line + "\n";
    for (;;) {
        // Buffered lines are drained before waiting, since waitForReadyRead() reports only new
        // data. Each arrival restarts the wait, so the bound is on silence, not on the whole
        // answer.
        while (simulator.canReadLine()) {
            if (simulator.readLine() == expected) {
                return true;
            }
        }
        if (!simulator.waitForReadyRead(ProcessWaitMs)) {
            return false;
        }
    }
}

namespace {
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}
} // namespace

void tst_DownloadSim::faults_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("stored");
    const QList<CameraFaults::Fault> faults = CameraFaults::all();
    QVERIFY2(!faults.isEmpty(), "no camera faults listed in tools/benchsim/camera_faults.txt");
    for (const CameraFaults::Fault& fault : faults) {
        QTest::newRow(fault.name.constData())
            << fault.name << (fault.outcome == CameraFaults::Whole);
    }
}

void tst_DownloadSim::faults()
{
    QFETCH(QByteArray, fault);
    QFETCH(bool, stored);
    // A copy stored by an earlier row would otherwise pass for this row's result.
    QDir(dcim).removeRecursively();
    QVERIFY(QDir().mkpath(dcim));
    const QString target = dcim + "20261218_101530.MP4";
    {
        // Ten bytes against the card's 300000, so another file holds the name. The end of the
        // block closes it, which writes the bytes out before the transfer starts.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older copy");
    }
    QVERIFY2(command("camera-fault " + fault), "the simulator did not take the fault switch");

    DownloadFileThread thread(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                              TestEnvironment::downloadFolder());
    thread.fileName = "20261218_101530.MP4";
    // A body of no known size comes near no reserve of the machine's disk.
    thread.options = TestDisk::ample();
    // Has to follow the assignment above, which replaces all the options.
    thread.options.idleTimeoutMs = SilentIdleMs;
    int finished = 0;
    // Queued, so the counter is touched only on this thread: wait() runs no event loop, and
    // sendPostedEvents() delivers the calls once the transfer has ended. A second signal would
    // make the count 2.
    connect(
        &thread, &DownloadFileThread::downloadFileFinished, this, [&finished] { ++finished; },
        Qt::QueuedConnection);
    thread.start();
    QVERIFY2(thread.wait(TransferWaitMs), "the transfer did not end");
    QCoreApplication::sendPostedEvents();
    QCOMPARE(finished, 1);

    // The older copy is never touched: a complete recording goes beside it.
    const QString beside = dcim + "20261218_101530-1.MP4";
    QCOMPARE(contentOf(target), QByteArray("older copy"));
    if (stored) {
        QVERIFY2(contentOf(beside) == recording, "the stored file differs from the card's");
    }
    // A part file a cut transfer keeps is hidden; nothing else is there.
    const QStringList expected = stored
                                     ? QStringList{"20261218_101530-1.MP4", "20261218_101530.MP4"}
                                     : QStringList{"20261218_101530.MP4"};
    // Without QDir::Hidden, dot names are left out. The list is sorted by name, and '-' comes
    // before '.', so the numbered copy is first.
    QCOMPARE(QDir(dcim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expected);

    // Whatever the camera did, the next transfer from a sound camera works,
    // and leaves no part file behind.
    QVERIFY(command("camera-fault none"));
    DownloadFileThread again(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                             TestEnvironment::downloadFolder());
    again.fileName = "20261218_101530.MP4";
    again.options = TestDisk::ample();
    again.start();
    QVERIFY2(again.wait(TransferWaitMs), "the transfer after the fault did not end");
    // (After a stored one it finds the recording there and fetches nothing.)
    QVERIFY2(contentOf(beside) == recording, "the transfer after the fault did not store the file");
    const QStringList hidden = QDir(dcim).entryList({".*"}, QDir::Files | QDir::Hidden);
    QVERIFY2(hidden.isEmpty(), qPrintable("left: " + hidden.join(' ')));
}

QTEST_GUILESS_MAIN(tst_DownloadSim)
#include "tst_downloadsim.moc"
