#include "DownloadFileThread.h"
#include "DownloadOutcome.h"
#include "ScriptedBody.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestDisk.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

constexpr int TransferWaitMs = 15000;
constexpr int BodyBytes = 300 * 1000;
// The largest file the process may write while the disk is "full": the first
// blocks fit, a later one is cut and then refused.
constexpr rlim_t FullDiskBytes = 64 * 1024 + 1000;
// Destroying a busy thread must not wait out its socket's idle limit.
constexpr qint64 StopBoundMs = DownloadFileThread::DefaultIdleTimeoutMs / 4;
const QString CardName = QStringLiteral("20261218_101530.MP4");

using ScriptedBody::chunked;
using ScriptedBody::pattern;

// A smaller file-size limit for this process, as a full disk or a failing
// write shows itself to the download; SIGXFSZ ignored, so that the write
// fails with EFBIG instead of ending the process.
class FullDisk
{
public:
    FullDisk()
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        active = ::getrlimit(RLIMIT_FSIZE, &previous) == 0;
        rlimit small = previous;
        small.rlim_cur = FullDiskBytes;
        active = active && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FullDisk()
    {
        if (active) {
            ::setrlimit(RLIMIT_FSIZE, &previous);
        }
        std::signal(SIGXFSZ, previousHandler);
    }
    bool active = false;

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
};

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A file system of TinyDiskBytes mounted for the test (root only), unmounted
// with the object.
constexpr int TinyDiskBytes = 64 * 1024;
class TinyDisk
{
public:
    explicit TinyDisk(const QString& folder) : path(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(TinyDiskBytes);
        mounted = ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                          options.constData()) == 0;
        error = mounted ? 0 : errno;
    }
    ~TinyDisk()
    {
        if (mounted) {
            ::umount2(path.constData(), MNT_DETACH);
        }
    }
    bool mounted = false;
    int error = 0;

private:
    QByteArray path;
};

} // namespace

class tst_DownloadFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fullDisk_data();
    void fullDisk();
    void realFullDisk_data();
    void realFullDisk();
    void destroyedWhileBusy_data();
    void destroyedWhileBusy();

private:
    // Runs one transfer to its end; the count of finished signals.
    int download();
    QStringList dcimEntries() const;
    QStringList visibleEntries() const;
    // The download folder's parts' folder.
    QStringList partEntries() const;

    ScriptedHttpPeer peer;
    QString dcim;
    QByteArray body;
};

void tst_DownloadFaults::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(peer.listening(), "the loopback peer could not listen");
    TestEnvironment::writeLoopbackSettings({peer.port(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, peer.port());
    dcim = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/DCIM/";
    body = pattern(BodyBytes);
}

void tst_DownloadFaults::init()
{
    QDir(dcim).removeRecursively();
    QVERIFY(QDir().mkpath(dcim));
}

int tst_DownloadFaults::download()
{
    int finished = 0;
    DownloadFileThread thread(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                              TestEnvironment::downloadFolder());
    thread.fileName = CardName;
    // A body of no known size comes near no reserve of the machine's disk.
    thread.options = TestDisk::ample();
    connect(
        &thread, &DownloadFileThread::downloadFileFinished, this, [&finished] { ++finished; },
        Qt::QueuedConnection);
    thread.start();
    const bool ended = thread.wait(TransferWaitMs);
    QCoreApplication::sendPostedEvents();
    return ended ? finished : -1;
}

QStringList tst_DownloadFaults::visibleEntries() const
{
    return QDir(dcim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

QStringList tst_DownloadFaults::partEntries() const
{
    return QDir(dcim + ".partial")
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QStringList tst_DownloadFaults::dcimEntries() const
{
    return QDir(dcim).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

void tst_DownloadFaults::fullDisk_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("olderCopy");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray sized = ok + "Content-Length: " + QByteArray::number(BodyBytes) + "\r\n\r\n";
    QTest::newRow("with length, older copy kept") << sized + body << true;
    QTest::newRow("with length, no file left") << sized + body << false;
    QTest::newRow("chunked") << ok + "Transfer-Encoding: chunked\r\n\r\n" + chunked(body, 5000)
                             << true;
    QTest::newRow("to the end of the stream") << ok + "\r\n" + body << false;
}

void tst_DownloadFaults::fullDisk()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, olderCopy);

    const QString target = dcim + CardName;
    if (olderCopy) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write("older copy"), qint64(10));
    }
    peer.setReply(ScriptedHttpPeer::reply(reply));
    {
        FullDisk full;
        QVERIFY2(full.active, "could not lower the file size limit");
        QVERIFY2(download() == 1, "a failed write must still finish the transfer, once");
    }
    // Nothing under a recording's name but the older copy; what came in
    // before the disk filled may stay in the parts' folder for a resume.
    const QStringList expected = olderCopy ? QStringList{CardName} : QStringList{};
    QVERIFY2(visibleEntries() == expected,
             qPrintable("DCIM holds: " + dcimEntries().join(", ") + " (a partial file left?)"));
    if (olderCopy) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QVERIFY2(old.readAll() == "older copy", "a failed write changed the older copy");
    }

    // With room again, the same reply is stored whole (beside an older copy).
    QVERIFY2(download() == 1, "the transfer after the full disk did not finish");
    const QString local = olderCopy ? QString(CardName).replace(".MP4", "-1.MP4") : CardName;
    QFile stored(dcim + local);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY2(stored.readAll() == body, "the transfer after the full disk stored a wrong file");
    QStringList after = expected;
    if (!after.contains(local)) {
        after.prepend(local);
    }
    after.prepend(".partial");
    QCOMPARE(dcimEntries(), after);
    QCOMPARE(partEntries(), QStringList());
}

void tst_DownloadFaults::realFullDisk_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("cameraSize");
    QTest::addColumn<int>("reason");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const int full = DownloadOutcome::DiskFull;
    const int wouldFill = DownloadOutcome::WouldFillDisk;
    QTest::newRow("sized: the disk is full")
        << ok + "Content-Length: " + QByteArray::number(BodyBytes) + "\r\n\r\n" + body
        << qint64(BodyBytes) << full;
    QTest::newRow("no size, to the end: stopped short")
        << ok + "\r\n" + body << qint64(-1) << wouldFill;
    QTest::newRow("no size, endless chunk: stopped short")
        << ok + "Transfer-Encoding: chunked\r\n\r\n7FFFFFFFFFFFFFFF\r\n" + body << qint64(0)
        << wouldFill;
}

// A real full disk: a tmpfs of 64 KiB as the download folder, where write()
// fails with ENOSPC; a reply of no size stops before that, at the reserve the
// file system's own free space gives, and leaves no part. Mounting needs root
// (as in CI); elsewhere the test skips, fullDisk above covers the failing
// write and the window's tests the reserve through PartFile's free space hook.
void tst_DownloadFaults::realFullDisk()
{
    QFETCH(QByteArray, reply);
    QFETCH(qint64, cameraSize);
    QFETCH(int, reason);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    TinyDisk disk(folder.path());
    if (!disk.mounted) {
        QSKIP(qPrintable(QStringLiteral("no tmpfs to fill: ") +
                         QString::fromLocal8Bit(std::strerror(disk.error))));
    }
    peer.setReply(ScriptedHttpPeer::reply(reply));
    DownloadFileThread thread(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                              TestEnvironment::downloadFolder());
    thread.fileName = CardName;
    thread.cameraSize = cameraSize;
    thread.downloadFolder = folder.path();
    int result = -1;
    int why = -1;
    connect(
        &thread, &DownloadFileThread::downloadFileOutcome, this,
        [&] {
            const FileReport report = thread.takeReport();
            result = report.outcome.result;
            why = report.outcome.reason;
        },
        Qt::QueuedConnection);
    thread.start();
    QVERIFY2(thread.wait(TransferWaitMs), "the transfer did not end");
    QCoreApplication::sendPostedEvents();
    QCOMPARE(result, int(DownloadOutcome::Failed));
    QCOMPARE(why, reason);
    QVERIFY2(!QFile::exists(folder.path() + "/" + CardName), "a cut file under the card's name");
    const QStringList parts = QDir(folder.path() + "/.partial").entryList(QDir::Files);
    if (reason == DownloadOutcome::WouldFillDisk) {
        QVERIFY2(parts.isEmpty(), qPrintable("a part of no size stays: " + parts.join(' ')));
    }
}

// The thread object destroyed (as with the window) while its transfer waits
// in each state: the destructor wakes it, nothing is reported, nothing but an
// older copy is left.
void tst_DownloadFaults::destroyedWhileBusy_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("state");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("waiting for the header") << QByteArray() << QByteArray("header");
    QTest::newRow("inside the header") << ok + "Content-Le" << QByteArray("header");
    QTest::newRow("inside the body")
        << ok + "Content-Length: 100000\r\n\r\n" + body.left(5000) << QByteArray("body");
    QTest::newRow("inside a chunk-size line")
        << ok + "Transfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n1"
        << QByteArray("body");
}

void tst_DownloadFaults::destroyedWhileBusy()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, state);

    {
        QFile old(dcim + CardName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write("older copy"), qint64(10));
    }
    peer.setReply(ScriptedHttpPeer::replyAndHold(reply));
    const int requestsBefore = peer.requests().size();
    auto* owner = new QObject; // stands in for the window, the thread's parent
    auto* thread =
        new DownloadFileThread(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                               TestEnvironment::downloadFolder(), owner);
    thread->fileName = CardName;
    thread->options = TestDisk::ample();
    int finished = 0;
    qint64 received = 0;
    connect(thread, &DownloadFileThread::downloadFileFinished, this, [&finished] { ++finished; });
    connect(thread, &DownloadFileThread::updateDownloadFileProgress, this,
            [&received](qint64 bytes, qint64) { received = bytes; });
    thread->start();
    // The peer has the request once the thread waits for the reply; a body
    // state waits for the first block to be in the temporary file.
    QTRY_VERIFY_WITH_TIMEOUT(peer.requests().size() > requestsBefore, TransferWaitMs);
    if (state == "body") {
        QTRY_VERIFY_WITH_TIMEOUT(received > 0 || partEntries().size() == 1, TransferWaitMs);
    }

    QElapsedTimer clock;
    clock.start();
    delete owner;
    const qint64 took = clock.elapsed();
    QCoreApplication::sendPostedEvents();
    QVERIFY2(took < StopBoundMs, qPrintable(QStringLiteral("destroying took %1 ms").arg(took)));
    QCOMPARE(finished, 0);
    QVERIFY2(visibleEntries() == QStringList{CardName},
             qPrintable("DCIM holds: " + dcimEntries().join(", ")));
    // A body of known length keeps what came in, for a resume.
    const QStringList hidden = dcimEntries().filter(QRegularExpression("^\\."));
    QVERIFY2(hidden.isEmpty() || hidden == QStringList{".partial"},
             qPrintable("DCIM holds: " + dcimEntries().join(", ")));
    const QStringList kept = partEntries();
    QVERIFY2(kept.isEmpty() || (kept == QStringList{CardName + ".100000.part"} &&
                                body.startsWith(contentOf(dcim + ".partial/" + kept.first()))),
             qPrintable("parts: " + kept.join(", ")));
    QFile old(dcim + CardName);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY2(old.readAll() == "older copy", "a stopped transfer changed the older copy");
}

QTEST_GUILESS_MAIN(tst_DownloadFaults)
#include "tst_downloadfaults.moc"
