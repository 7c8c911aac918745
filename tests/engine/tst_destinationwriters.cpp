#include "DownloadFileThread.h"
#include "PartWriter.h"
#include "ScriptedBody.h"
#include "ScriptedHttpPeer.h"
#include "TestDisk.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

constexpr int WaitMs = 20000;
constexpr int Size = 24 * int(PartWriter::BlockBytes);
// What the reader may hold while a queue is full: the queue, the block in
// the writer's hand, the one waiting to be queued and the one filling.
constexpr qint64 HeldBound = qint64(PartWriter::QueueBlocks + 3) * qint64(PartWriter::BlockBytes);
// Long enough for a reader that ignored a full queue to run far past it.
constexpr int RunOnMs = 300;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A disk that holds one destination's writes until released.
struct Gate
{
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> held{0};

    void wait()
    {
        ++held;
        std::unique_lock<std::mutex> guard(lock);
        opened.wait(guard, [this] { return open; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> guard(lock);
        open = true;
        opened.notify_all();
    }
};

} // namespace

// Each destination's part is written by a writer of its own from a bounded
// queue: one that fails leaves the others going, a slow one holds the reader
// without the bytes piling up, and a stop ends the transfer where a writer
// waits.
class tst_DestinationWriters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void oneFailsMidBody_data();
    void oneFailsMidBody();
    void slowDiskHoldsTheReader();
    void cancelWhileAWriterWaits();

private:
    struct Ended
    {
        int result = -1;
        int reason = -1;
        QString localName;
        int verified = 0;
    };
    // A thread for the recording into the main and the backup folder.
    std::unique_ptr<DownloadFileThread> thread(const TransferOptions& options, Ended& ended,
                                               std::atomic<qint64>& received);

    ScriptedHttpPeer peer;
    QByteArray body;
    std::unique_ptr<QTemporaryDir> main;
    std::unique_ptr<QTemporaryDir> backup;
};

void tst_DestinationWriters::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(peer.listening(), "the loopback peer could not listen");
    body = ScriptedBody::pattern(Size);
}

void tst_DestinationWriters::init()
{
    main = std::make_unique<QTemporaryDir>();
    backup = std::make_unique<QTemporaryDir>();
    QVERIFY(main->isValid() && backup->isValid());
    peer.clear();
    peer.setReply(ScriptedHttpPeer::ok(body));
}

std::unique_ptr<DownloadFileThread> tst_DestinationWriters::thread(const TransferOptions& options,
                                                                   Ended& ended,
                                                                   std::atomic<qint64>& received)
{
    auto made = std::make_unique<DownloadFileThread>("127.0.0.1", peer.port(),
                                                     QStringList{main->path(), backup->path()});
    made->fileName = "A.MP4";
    made->cameraSize = Size;
    made->options = TestDisk::ample(options);
    // On the thread itself: what the reader took, as it took it.
    connect(
        made.get(), &DownloadFileThread::updateDownloadFileProgress, this,
        [&received](qint64 bytes, qint64) { received.store(bytes); }, Qt::DirectConnection);
    connect(
        made.get(), &DownloadFileThread::downloadFileOutcome, this,
        [&ended, thread = made.get()] {
            const FileReport report = thread->takeReport();
            ended.result = report.outcome.result;
            ended.reason = report.outcome.reason;
            ended.localName = report.localName;
            ended.verified = report.verifiedFolders;
        },
        Qt::QueuedConnection);
    return made;
}

void tst_DestinationWriters::oneFailsMidBody_data()
{
    QTest::addColumn<int>("failing"); // the destination whose disk fails
    QTest::addColumn<int>("reason");
    QTest::newRow("the backup") << 1 << int(DownloadOutcome::BackupNotWritable);
    QTest::newRow("the main folder") << 0 << int(DownloadOutcome::WriteFailed);
}

// A disk that fails a quarter into the body: the other destination still
// gets the whole recording from the one transfer when it is the main one;
// the main folder's failure fails the file as it always did.
void tst_DestinationWriters::oneFailsMidBody()
{
    QFETCH(int, failing);
    QFETCH(int, reason);
    TransferOptions options;
    options.beforeWrite = [failing](int destination, qint64 at) {
        return destination == failing && at >= Size / 4 ? EIO : 0;
    };
    Ended ended;
    std::atomic<qint64> received{0};
    const auto download = thread(options, ended, received);
    download->start();
    QVERIFY2(download->wait(WaitMs), "the transfer did not end");
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ended.result, int(DownloadOutcome::Failed));
    QCOMPARE(ended.reason, reason);
    QCOMPARE(peer.requests().size(), 1);
    const QString other = (failing == 0 ? backup : main)->path() + "/A.MP4";
    QVERIFY2(!QFile::exists((failing == 0 ? main : backup)->path() + "/A.MP4"),
             "the failing disk's copy took the recording's name");
    if (failing == 1) {
        QVERIFY2(contentOf(other) == body, "the main copy is not the recording");
        QCOMPARE(ended.verified, 1);
    }
}

// A backup disk that takes nothing for a while: the reader stops taking
// bytes once its queue is full (memory stays bounded), the main copy waits
// with it, and both copies are whole once the disk goes on.
void tst_DestinationWriters::slowDiskHoldsTheReader()
{
    auto gate = std::make_shared<Gate>();
    TransferOptions options;
    options.beforeWrite = [gate](int destination, qint64) {
        if (destination == 1) {
            gate->wait();
        }
        return 0;
    };
    Ended ended;
    std::atomic<qint64> received{0};
    const auto download = thread(options, ended, received);
    download->start();
    QTRY_VERIFY_WITH_TIMEOUT(gate->held.load() > 0 &&
                                 received.load() >= qint64(PartWriter::QueueBlocks) *
                                                        qint64(PartWriter::BlockBytes),
                             WaitMs);
    // Nothing to wait for: the reader is to stay where it is.
    QTest::qWait(RunOnMs);
    QVERIFY2(
        received.load() <= HeldBound,
        qPrintable(QString("the reader took %1 bytes past a full queue").arg(received.load())));
    gate->release();
    QVERIFY2(download->wait(WaitMs), "the transfer did not end");
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ended.result, int(DownloadOutcome::Downloaded));
    QCOMPARE(ended.verified, 3);
    QVERIFY(contentOf(main->path() + "/A.MP4") == body);
    QVERIFY(contentOf(backup->path() + "/A.MP4") == body);
}

// Cancelled while the reader waits for a backup disk that is held: the
// transfer ends once the disk lets the block in hand go, it is Cancelled,
// and each folder keeps what came in as a part to resume.
void tst_DestinationWriters::cancelWhileAWriterWaits()
{
    auto gate = std::make_shared<Gate>();
    TransferOptions options;
    options.beforeWrite = [gate](int destination, qint64) {
        if (destination == 1) {
            gate->wait();
        }
        return 0;
    };
    Ended ended;
    std::atomic<qint64> received{0};
    const auto download = thread(options, ended, received);
    download->start();
    QTRY_VERIFY_WITH_TIMEOUT(gate->held.load() > 0 &&
                                 received.load() >= qint64(PartWriter::QueueBlocks) *
                                                        qint64(PartWriter::BlockBytes),
                             WaitMs);
    download->cancel();
    gate->release();
    QVERIFY2(download->wait(WaitMs), "the cancelled transfer did not end");
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ended.result, int(DownloadOutcome::Cancelled));
    for (const QString& folder : {main->path(), backup->path()}) {
        QVERIFY2(!QFile::exists(folder + "/A.MP4"), "a cancelled copy took the name");
        const QByteArray part =
            contentOf(folder + "/.partial/" + PartFile::resumableName("A.MP4", Size));
        QVERIFY2(!part.isEmpty() && part.size() < Size && body.startsWith(part),
                 qPrintable(folder + ": the part is not what came in"));
    }
}

QTEST_GUILESS_MAIN(tst_DestinationWriters)
#include "tst_destinationwriters.moc"
