#include "BatchEngine.h"
#include "BatchWords.h"
#include "CardQuestion.h"
#include "CopyFolders.h"
#include "DownloadFileThread.h"
#include "FolderLock.h"
#include "FolderWords.h"
#include "JobThread.h"
#include "ManifestFixture.h"
#include "ManifestHistory.h"
#include "ManifestSafety.h"
#include "PartFile.h"
#include "PlentyOfRoom.h"
#include "ScriptedBody.h"
#include "ScriptedHttpPeer.h"
#include "StallMeter.h"
#include "TestDisk.h"
#include "TestEnvironment.h"
#include "Xxh64.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

// The download batch without a window: the engine against a scripted camera.

using S = ScriptedHttpPeer;

namespace {
constexpr int BatchWaitMs = 20000;
const QByteArray FilePath = "/sd/DCIM/100PELAG/";

QByteArray bodyOf(int file)
{
    return ScriptedBody::pattern(3000 + 1000 * file).right(3000 + 1000 * file);
}

QByteArray ok(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The camera's date of every recording the batches here fetch: the date each
// copy is given and recorded with.
const QDateTime CameraDate = QDateTime::fromSecsSinceEpoch(Q_INT64_C(1797498901));

QString nameOf(int file)
{
    return QString("F%1.MP4").arg(file);
}

// The camera is away this long in the rows that bring it back: far beyond
// what the engine shows as a stall, far below its wait limit.
constexpr qint64 AwayMs = 5000;
// Short real limits for the waiting; the long ones are passed on the
// test's clock.
constexpr int ShortIdleMs = 500;
constexpr int ShortProbeMs = 100;

// The file the camera fails in the waiting rows, and where its first reply
// stops when it stops midway.
constexpr int FailingFile = 1;

// The camera's file number in a request target "…/F1.MP4".
int fileOf(const QByteArray& target)
{
    return target.mid(target.lastIndexOf('F') + 1).split('.').first().toInt();
}

// The Range field's first byte, or 0.
qint64 rangeOf(const QByteArray& request)
{
    const int at = request.indexOf("Range:bytes=");
    if (at < 0) {
        return 0;
    }
    const int from = at + int(sizeof "Range:bytes=") - 1;
    return request.mid(from, request.indexOf('-', from) - from).toLongLong();
}

// The reply to a recording's GET: whole, or the rest from a Range.
S::Script recordingReply(int file, qint64 from)
{
    const QByteArray body = bodyOf(file);
    if (from <= 0) {
        return S::reply(ok(body));
    }
    const QByteArray rest = body.mid(int(from));
    return S::reply("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                    QByteArray::number(from) + "-" + QByteArray::number(body.size() - 1) + "/" +
                    QByteArray::number(body.size()) + "\r\nContent-Length: " +
                    QByteArray::number(rest.size()) + "\r\nConnection: close\r\n\r\n" + rest);
}

// How a file of the batch ended, in words for the table below.
QString described(const BatchOutcome& outcome)
{
    switch (outcome.result) {
    case DownloadOutcome::Downloaded:
        return "stored";
    case DownloadOutcome::Cancelled:
        return "cancelled";
    case DownloadOutcome::Failed:
        switch (outcome.reason) {
        case DownloadOutcome::CameraGone:
            return "gone";
        case DownloadOutcome::CameraStatus:
            return "status " + QString::number(outcome.detail);
        case DownloadOutcome::ConnectionLost:
            return "lost";
        case DownloadOutcome::ReplyUnusable:
            return "unreadable " + QString::number(outcome.detail);
        default:
            return "failed " + QString::number(outcome.reason);
        }
    default:
        return "pending";
    }
}
QString hashOf(const QByteArray& bytes)
{
    return QString::fromStdString(Xxh64::hex(Xxh64::of(bytes.constData(), bytes.size())));
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A recording stored and recorded as an earlier download left it: dated by
// the camera, in folder's manifest.
bool storeAsBefore(const QString& folder, const QList<int>& files)
{
    QStringList names;
    for (const int file : files) {
        const QString path = folder + nameOf(file);
        QFile local(path);
        if (!ManifestFixture::write(path, bodyOf(file)) || !local.open(QIODevice::ReadWrite) ||
            !local.setFileTime(CameraDate, QFileDevice::FileModificationTime)) {
            return false;
        }
        names << nameOf(file);
    }
    return names.isEmpty() || ManifestFixture::record(folder, names);
}

// A stored copy changed on the disk since it was recorded: one byte in place
// (its date kept), or zeroed by a write (its date moved on).
bool changeOnDisk(const QString& path, QByteArray bytes, const QString& how)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    if (how == "zeroed") {
        bytes.fill('\0');
    } else {
        bytes[10] = char(bytes.at(10) ^ 1);
    }
    if (!ManifestFixture::write(path, bytes)) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(how == "zeroed" ? modified.addSecs(60) : modified,
                            QFileDevice::FileModificationTime);
}

// A file's copies as "stored F1-1.MP4 (F1.MP4 changed) | recorded F1.MP4",
// a folder after the other.
QString copiesOf(const BatchOutcome& outcome)
{
    static const char* const states[] = {"none", "stored", "checked", "recorded"};
    QStringList folders;
    for (const BatchOutcome::Copy& copy : outcome.copies) {
        QString text = QString::fromLatin1(states[copy.state]) + " " + copy.localName;
        if (!copy.changed.isEmpty()) {
            text += " (" + copy.changed + " changed)";
        }
        folders << text;
    }
    return folders.join(" | ");
}

// A stalled transfer gives up soon; the batch's own limits are set per
// engine.
TransferOptions shortIdle()
{
    TransferOptions options;
    options.idleTimeoutMs = ShortIdleMs;
    return options;
}

// The owner's thread never waits longer than this between two events
// (twice that under a sanitizer, which slows everything).
constexpr qint64 StallBoundMs = 100;
constexpr qint64 SanitizerSlowdown = 2;

qint64 stallBound()
{
    return StallMeter::sanitized() ? StallBoundMs * SanitizerSlowdown : StallBoundMs;
}

// A generation as large as the reader takes, and a few of them: reading the
// history takes a while on any disk.
constexpr int LargeGenerations = 3;
constexpr qint64 LargeGenerationBytes = ManifestHistory::MaxFileSize - (qint64(256) << 10);
// How slowly the slow disk's free space answers.
constexpr int SlowDiskMs = 1500;

// A disk that answers after SlowDiskMs, with room for any batch here.
FolderSpace::Look slowDiskLook()
{
    return [](const QString& folder) {
        QThread::msleep(SlowDiskMs);
        return PlentyOfRoom::look()(folder);
    };
}

// Under a sanitizer each byte read costs many times as much: a history of
// one generation of an eighth of the size already takes a while there.
constexpr int SanitizerHistoryShare = 8;
int largeGenerations()
{
    return StallMeter::sanitized() ? 1 : LargeGenerations;
}
qint64 largeGenerationBytes()
{
    return StallMeter::sanitized() ? LargeGenerationBytes / SanitizerHistoryShare
                                   : LargeGenerationBytes;
}
} // namespace

class tst_BatchEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outcomes_data();
    void outcomes();
    void cancelKeepsThePartAndStartsNothing();
    void progressIsSpacedAndWhole();
    void waitsForTheCamera_data();
    void waitsForTheCamera();
    void cancelWhileWaiting();
    void givesUpOnce();
    void copies_data();
    void copies();
    void copiesPerFolder_data();
    void copiesPerFolder();
    void progressCountsWhatIsFetched_data();
    void progressCountsWhatIsFetched();
    void resumeHashesAsOneTransfer_data();
    void resumeHashesAsOneTransfer();
    void copiesOnOneDiskSaidOnce();
    void backupAsFound_data();
    void backupAsFound();
    void manifests_data();
    void manifests();
    void unreadableHistoryLeftAlone();
    void cancelRecordsWhatWasStored();
    void secondBatchVerifies();
    void failedCommitSaid();
    void finishedOnceRecorded_data();
    void finishedOnceRecorded();
    void preparationRefuses_data();
    void preparationRefuses();
    void stopWhilePreparing_data();
    void stopWhilePreparing();

private:
    // Serves F0..F3 whole; a file in `notFound` gets a 404, one in `slow`
    // comes a piece every 100 ms.
    void serve(ScriptedHttpPeer& camera, const QList<int>& notFound = {},
               const QList<int>& slow = {});
    QVector<BatchFile> filesOf(const QList<int>& files) const;
    QString gets(const ScriptedHttpPeer& camera) const;
};

void tst_BatchEngine::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_BatchEngine::serve(ScriptedHttpPeer& camera, const QList<int>& notFound,
                            const QList<int>& slow)
{
    camera.setResponder([notFound, slow](const QByteArray& target) {
        const int file = target.mid(target.lastIndexOf('F') + 1).split('.').first().toInt();
        if (notFound.contains(file)) {
            return S::reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
        if (slow.contains(file)) {
            const QByteArray reply = ok(bodyOf(file));
            S::Script script;
            for (int at = 0; at < reply.size(); at += 200) {
                script.push_back(S::send(reply.mid(at, 200)));
                script.push_back(S::pause(100));
            }
            script.push_back(S::close());
            return script;
        }
        return S::reply(ok(bodyOf(file)));
    });
}

QVector<BatchFile> tst_BatchEngine::filesOf(const QList<int>& files) const
{
    QVector<BatchFile> batch;
    for (const int file : files) {
        BatchFile entry;
        entry.name = nameOf(file);
        entry.size = bodyOf(file).size();
        entry.recorded = CameraDate;
        batch << entry;
    }
    return batch;
}

// The files the camera was asked for, in order, as "F2 F0".
QString tst_BatchEngine::gets(const ScriptedHttpPeer& camera) const
{
    QStringList names;
    for (const QByteArray& target : camera.targets()) {
        // Recordings only, not the probes of a waiting batch.
        if (target.contains(FilePath)) {
            names
                << QString::fromLatin1(target.mid(target.lastIndexOf('/') + 1)).section('.', 0, 0);
        }
    }
    return names.join(' ');
}

void tst_BatchEngine::outcomes_data()
{
    QTest::addColumn<QList<int>>("batch");
    QTest::addColumn<QList<int>>("notFound");
    QTest::addColumn<QList<int>>("alreadyThere"); // stored and recorded before
    QTest::addColumn<QList<int>>("namesakes");    // a local file of the name, another size
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("results"); // per file: result, local name

    QTest::newRow("in the given order")
        << QList<int>{2, 0, 1} << QList<int>{} << QList<int>{} << QList<int>{} << "F2 F0 F1"
        << QStringList{"0 F2.MP4", "0 F0.MP4", "0 F1.MP4"};
    QTest::newRow("a 404 fails that file alone")
        << QList<int>{3, 1, 0} << QList<int>{1} << QList<int>{} << QList<int>{} << "F3 F1 F0"
        << QStringList{"0 F3.MP4", "2 F1.MP4", "0 F0.MP4"};
    QTest::newRow("nothing fetched twice")
        << QList<int>{0, 1} << QList<int>{} << QList<int>{0} << QList<int>{} << "F1"
        << QStringList{"1 F0.MP4", "0 F1.MP4"};
    QTest::newRow("a namesake of another size stays")
        << QList<int>{2} << QList<int>{} << QList<int>{} << QList<int>{2} << "F2"
        << QStringList{"0 F2-1.MP4"};
}

// Every file ends with one outcome, in the batch's order; the batch ends once.
void tst_BatchEngine::outcomes()
{
    QFETCH(QList<int>, batch);
    QFETCH(QList<int>, notFound);
    QFETCH(QList<int>, alreadyThere);
    QFETCH(QList<int>, namesakes);
    QFETCH(QString, asked);
    QFETCH(QStringList, results);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.path() + "/";
    for (const int file : alreadyThere + namesakes) {
        QFile local(path + nameOf(file));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write(alreadyThere.contains(file) ? bodyOf(file) : QByteArray("someone's file"));
        // As an earlier download stored it: dated by the camera.
        QVERIFY(
            !alreadyThere.contains(file) ||
            (local.flush() && local.setFileTime(CameraDate, QFileDevice::FileModificationTime)));
    }
    QStringList recorded;
    for (const int file : alreadyThere) {
        recorded << nameOf(file);
    }
    QVERIFY2(recorded.isEmpty() || ManifestFixture::record(path, recorded),
             "the earlier download's manifest could not be written");
    ScriptedHttpPeer camera;
    serve(camera, notFound);
    BatchEngine engine("127.0.0.1", camera.port(), path);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QSignalSpy started(&engine, &BatchEngine::fileStarted);
    QSignalSpy done(&engine, &BatchEngine::fileDone);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY2(engine.start(filesOf(batch)), "the batch did not start");
    QVERIFY2(!engine.start(filesOf(batch)), "a second batch started beside the first");
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    QCOMPARE(finished.size(), 1);
    QCOMPARE(started.size(), batch.size());
    QCOMPARE(done.size(), batch.size());
    QCOMPARE(gets(camera), asked);
    QStringList got;
    for (const BatchOutcome& outcome : engine.outcomes()) {
        got << QString::number(outcome.result) + " " + outcome.localName;
    }
    QCOMPARE(got, results);
    for (const BatchOutcome& outcome : engine.outcomes()) {
        if (outcome.stored()) {
            QFile local(path + outcome.localName);
            QVERIFY(local.open(QIODevice::ReadOnly));
            QVERIFY2(local.readAll() == bodyOf(batch.at(outcome.index)),
                     qPrintable(outcome.localName + " is not the camera's file"));
        }
    }
    QVERIFY(!engine.running());
}

// Cancel stops the transfer in progress, keeps what came for a resume and
// starts no further file; the files not started are never asked for.
void tst_BatchEngine::cancelKeepsThePartAndStartsNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ScriptedHttpPeer camera;
    serve(camera, {}, {0});
    BatchEngine engine("127.0.0.1", camera.port(), folder.path() + "/");
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QSignalSpy progress(&engine, &BatchEngine::fileProgress);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({0, 1, 2})));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(1).toLongLong() > 0,
                             BatchWaitMs);
    QElapsedTimer clock;
    clock.start();
    engine.cancel();
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end after Cancel");
    QVERIFY2(clock.elapsed() < 1000, "the cancel was not prompt");

    QCOMPARE(gets(camera), QString("F0"));
    QCOMPARE(engine.outcomes().at(0).result, int(DownloadOutcome::Cancelled));
    QCOMPARE(engine.outcomes().at(1).result, BatchOutcome::Pending);
    QCOMPARE(engine.outcomes().at(2).result, BatchOutcome::Pending);
    const QStringList parts = QDir(folder.path() + "/.partial").entryList(QDir::Files);
    QCOMPARE(parts.size(), 1);
    QVERIFY2(parts.first().startsWith("F0.MP4."), "the part is not F0's");
}

// The progress reports are at least ProgressIntervalMs apart and their
// figures add up: the last one before the end counts every byte stored.
void tst_BatchEngine::progressIsSpacedAndWhole()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ScriptedHttpPeer camera;
    serve(camera, {}, {0, 1});
    BatchEngine engine("127.0.0.1", camera.port(), folder.path() + "/");
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QVector<qint64> at;
    QVector<BatchProgress> reports;
    QElapsedTimer clock;
    clock.start();
    connect(&engine, &BatchEngine::progressed, this, [&](const BatchProgress& now) {
        at << clock.elapsed();
        reports << now;
    });
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({0, 1})));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    QVERIFY2(reports.size() >= 3, "too few progress reports for a slow batch");
    for (int i = 1; i < at.size(); ++i) {
        QVERIFY2(
            at.at(i) - at.at(i - 1) >= BatchEngine::ProgressIntervalMs - 5,
            qPrintable(QStringLiteral("two reports %1 ms apart").arg(at.at(i) - at.at(i - 1))));
    }
    const qint64 total = bodyOf(0).size() + bodyOf(1).size();
    for (const BatchProgress& now : reports) {
        QCOMPARE(now.count, 2);
        QCOMPARE(now.total, total);
        QVERIFY(now.done <= total);
        QVERIFY(now.name == nameOf(0) || now.name == nameOf(1));
    }
    QCOMPARE(engine.progress().done, total);
}

void tst_BatchEngine::waitsForTheCamera_data()
{
    QTest::addColumn<QString>("away");     // how the camera fails file 1's first transfer
    QTest::addColumn<qint64>("backAfter"); // ms on the clock; 0: always there, -1: never
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<qint64>("resumedFrom"); // file 1's last request's Range; -1: unchecked

    const QStringList allStored{"stored", "stored", "stored"};
    const QStringList gaveUp{"stored", "gone", "gone"};
    // The resume asks again for the part's end, here all of it.
    QTest::newRow("silent, back after 5 s")
        << "silent" << AwayMs << "F0 F1 F1 F2" << allStored
        << qMax<qint64>(0, bodyOf(1).size() / 2 - DownloadFileThread::ResumeOverlapBytes);
    QTest::newRow("silent, never back")
        << "silent" << qint64(-1) << "F0 F1" << gaveUp << qint64(-1);
    // A reset may drop bytes the kernel had not handed over yet: where the
    // part ends is not pinned.
    QTest::newRow("reset, back after 5 s")
        << "reset" << AwayMs << "F0 F1 F1 F2" << allStored << qint64(-1);
    QTest::newRow("reset, never back") << "reset" << qint64(-1) << "F0 F1" << gaveUp << qint64(-1);
    QTest::newRow("refused, back after 5 s")
        << "refused" << AwayMs << "F0 F1 F2" << allStored << qint64(0);
    QTest::newRow("refused, never back") << "refused" << qint64(-1) << "F0" << gaveUp << qint64(-1);
    // No reason to wait: that file fails at once, the rest go on.
    QTest::newRow("404") << "404" << qint64(0) << "F0 F1 F2"
                         << QStringList{"stored", "status 404", "stored"} << qint64(-1);
    QTest::newRow("500") << "500" << qint64(0) << "F0 F1 F2"
                         << QStringList{"stored", "status 500", "stored"} << qint64(-1);
    // A reply that came but breaks its framing is the camera's fault, not a
    // lost camera: asked once, said as unreadable, and the batch goes on.
    QTest::newRow("chunk size that does not read")
        << "bad chunk" << qint64(0) << "F0 F1 F2"
        << QStringList{"stored", "unreadable " + QString::number(int(ReplyFault::BadChunkSize)),
                       "stored"}
        << qint64(-1);
    // A camera that answers every probe at once yet breaks the file every
    // time: the file has its tries, then fails; the batch does not hang.
    QTest::newRow("reset every time, camera there")
        << "reset always" << qint64(0) << "F0 F1 F1 F1 F2"
        << QStringList{"stored", "lost", "stored"} << qint64(-1);
}

// A camera that goes away mid-batch pauses the batch rather than failing
// file after file: the engine waits, shows it (no speed, the time without
// data), and once the camera answers goes on with the same file from where
// it stopped; after the wait limit the files not stored fail. An error
// status fails that file alone.
void tst_BatchEngine::waitsForTheCamera()
{
    QFETCH(QString, away);
    QFETCH(qint64, backAfter);
    QFETCH(QString, asked);
    QFETCH(QStringList, results);
    QFETCH(qint64, resumedFrom);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.path() + "/";
    std::atomic<bool> gone{false};
    std::atomic<int> failingTries{0};
    QList<qint64> failingRanges;
    std::mutex rangesLock;
    const S::RequestResponder responder = [&](const QByteArray& target,
                                              const QByteArray& request) -> S::Script {
        if (!target.contains(FilePath)) {
            // A probe of the waiting batch: unanswered while the camera is away.
            if (gone.load()) {
                return away.startsWith("reset") ? S::Script{S::reset()} : S::Script{S::silent()};
            }
            return S::reply("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n3\r\n");
        }
        const int file = fileOf(target);
        const qint64 from = rangeOf(request);
        if (file != FailingFile) {
            return recordingReply(file, from);
        }
        {
            std::lock_guard<std::mutex> hold(rangesLock);
            failingRanges << from;
        }
        const bool first = failingTries.fetch_add(1) == 0;
        if (away == "404" || away == "500") {
            return S::reply("HTTP/1.1 " + away.toLatin1() + " Error\r\nContent-Length: 0\r\n\r\n");
        }
        if (away == "bad chunk" && first) {
            const QByteArray half = bodyOf(file).left(bodyOf(file).size() / 2);
            return S::reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                            QByteArray::number(half.size(), 16) + "\r\n" + half + "\r\nzz\r\n");
        }
        // A refused camera is away by its port alone: what answers serves.
        if (away == "refused" || (!first && away != "reset always")) {
            return recordingReply(file, from);
        }
        const QByteArray body = bodyOf(file);
        const QByteArray half = ok(body).left(ok(body).size() - body.size() / 2);
        if (away == "silent") {
            gone.store(true);
            return S::replyAndHold(half);
        }
        gone.store(away == "reset");
        return S::Script{S::send(half), S::reset()};
    };
    auto camera = std::make_unique<ScriptedHttpPeer>();
    camera->setRequestResponder(responder);
    const int port = camera->port();

    qint64 clockMs = 0;
    BatchEngine engine("127.0.0.1", port, path);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    engine.setClock([&clockMs] { return clockMs; });
    engine.setProbeIntervalMs(ShortProbeMs);
    engine.setProbeAnswerMs(ShortProbeMs);
    QSignalSpy waiting(&engine, &BatchEngine::waitingChanged);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVector<BatchProgress> reports;
    connect(&engine, &BatchEngine::progressed, this,
            [&reports](const BatchProgress& now) { reports << now; });
    QString seen;
    if (away == "refused") {
        // The camera goes once the first file is in: the next connect is refused.
        connect(&engine, &BatchEngine::transferOver, this, [&](int index) {
            if (index == 0 && camera) {
                seen = gets(*camera);
                camera.reset();
            }
        });
    }
    QVERIFY(engine.start(filesOf({0, 1, 2})));

    const bool waits = away != "404" && away != "500" && away != "bad chunk";
    if (waits) {
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.isEmpty(), BatchWaitMs);
        QVERIFY2(waiting.first().at(0).toBool(), "the wait did not begin with waiting");
    }
    // While the camera is away the batch stays waiting (one that is there
    // may have gone on already).
    if (waits && backAfter != 0) {
        QVERIFY2(finished.isEmpty(), "the batch ended instead of waiting");
        QVERIFY2(engine.progress().waiting, "the batch does not say it waits");
    }
    if (backAfter != 0) {
        clockMs += backAfter > 0 ? backAfter : BatchEngine::DefaultWaitLimitMs;
    }
    if (backAfter > 0) {
        // The wait shows with the time since the last byte, and no speed.
        QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty() && reports.last().sinceDataMs >= AwayMs,
                                 BatchWaitMs);
        const BatchProgress last = reports.last();
        QVERIFY2(last.waiting, "a report without data for 5 s does not say it waits");
        QVERIFY2(last.bytesPerSecond < 0 && last.secondsLeft < 0,
                 "a speed or a time left while nothing arrives");
        QVERIFY2(last.current == FailingFile && last.name == nameOf(FailingFile),
                 qPrintable("the wait is shown for " + last.name + ", not the file waited for"));
        QVERIFY2(finished.isEmpty(), "the batch ended within the wait limit");
        gone.store(false);
        if (!camera) {
            camera = std::make_unique<ScriptedHttpPeer>(ScriptedHttpPeer::OnPort{port});
            QVERIFY2(camera->listening(), "the camera's port could not be taken again");
            camera->setRequestResponder(responder);
        }
    }
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    QCOMPARE(finished.size(), 1);
    QVERIFY2(waits || waiting.isEmpty(), "the batch waited for a camera that had answered");
    if (camera) {
        seen += (seen.isEmpty() ? "" : " ") + gets(*camera);
    }
    QCOMPARE(seen, asked);
    QStringList got;
    for (const BatchOutcome& outcome : engine.outcomes()) {
        got << described(outcome);
        if (outcome.stored()) {
            QFile local(path + outcome.localName);
            QVERIFY(local.open(QIODevice::ReadOnly));
            QVERIFY2(local.readAll() == bodyOf(outcome.index),
                     qPrintable(outcome.localName + " is not the camera's file"));
        }
    }
    QCOMPARE(got, results);
    if (resumedFrom >= 0) {
        std::lock_guard<std::mutex> hold(rangesLock);
        QVERIFY2(!failingRanges.isEmpty(), "file 1 was never asked for");
        QCOMPARE(failingRanges.last(), resumedFrom);
    }
    if (backAfter < 0 && away != "refused") {
        // What came before the camera went stays for the next batch.
        const QStringList parts = QDir(path + ".partial").entryList(QDir::Files);
        QVERIFY2(parts.size() == 1 && parts.first().startsWith(nameOf(FailingFile)),
                 qPrintable("the part of the file waited for is not kept: " + parts.join(' ')));
    }
    QVERIFY(!engine.running());
}

// Cancel while the batch waits ends it at once; the file waited for counts
// as cancelled (its part stays), the rest as not started.
void tst_BatchEngine::cancelWhileWaiting()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A port where nothing listens any more.
    int port = 0;
    {
        ScriptedHttpPeer gone;
        port = gone.port();
    }
    BatchEngine engine("127.0.0.1", port, folder.path() + "/");
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    engine.setProbeIntervalMs(ShortProbeMs);
    engine.setProbeAnswerMs(ShortProbeMs);
    QSignalSpy waiting(&engine, &BatchEngine::waitingChanged);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({0, 1})));
    QTRY_VERIFY_WITH_TIMEOUT(!waiting.isEmpty(), BatchWaitMs);
    engine.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, BatchWaitMs);
    QCOMPARE(described(engine.outcomes().at(0)), QString("cancelled"));
    QCOMPARE(described(engine.outcomes().at(1)), QString("pending"));
    QVERIFY2(!engine.progress().waiting, "the ended batch still says it waits");
}

// A camera lost when the wait limit passes before the first probe has its
// answer: that probe gives up, and that is the batch's one end; no probe
// after it ends the batch again.
void tst_BatchEngine::givesUpOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    int port = 0;
    {
        ScriptedHttpPeer gone;
        port = gone.port();
    }
    qint64 clockMs = 0;
    BatchEngine engine("127.0.0.1", port, folder.path() + "/");
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    engine.setClock([&clockMs] { return clockMs; });
    engine.setProbeIntervalMs(ShortProbeMs);
    engine.setProbeAnswerMs(ShortProbeMs);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    // As the wait begins, before its first probe has its answer, the limit
    // has passed since the last byte.
    connect(&engine, &BatchEngine::waitingChanged, this, [&clockMs](bool waiting) {
        if (waiting) {
            clockMs += BatchEngine::DefaultWaitLimitMs + 1;
        }
    });
    QVERIFY(engine.start(filesOf({0, 1})));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");
    QVERIFY2(!finished.wait(5 * ShortProbeMs), "the batch ended a second time");
    QCOMPARE(finished.size(), 1);
    QCOMPARE(described(engine.outcomes().at(0)), QString("gone"));
    QCOMPARE(described(engine.outcomes().at(1)), QString("gone"));
    QVERIFY(!engine.running());
}

void tst_BatchEngine::copies_data()
{
    QTest::addColumn<bool>("backup");         // a second folder beside the main one
    QTest::addColumn<bool>("backupWritable"); // false: a file stands above it
    QTest::addColumn<bool>("mainHolds");      // the main folder holds and records it already
    QTest::addColumn<int>("flips");           // read-backs that find a byte changed
    QTest::addColumn<int>("flipFolder");      // in this folder (0: the main one)
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("verified"); // the outcome's verified folders
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("inMain"); // the camera's bytes stored there
    QTest::addColumn<bool>("inBackup");

    const int downloaded = DownloadOutcome::Downloaded;
    const int failed = DownloadOutcome::Failed;
    const int none = DownloadOutcome::NoReason;
    QTest::newRow("one folder") << false << true << false << 0 << 0 << downloaded << none << 1
                                << "F1" << true << false;
    QTest::newRow("two folders, the camera read once")
        << true << true << false << 0 << 0 << downloaded << none << 3 << "F1" << true << true;
    QTest::newRow("a copy that reads back changed is fetched again")
        << false << true << false << 1 << 0 << downloaded << none << 1 << "F1 F1" << true << false;
    QTest::newRow("changed twice: the file fails and no copy stays")
        << false << true << false << 2 << 0 << failed << int(DownloadOutcome::CopyDiffers) << 0
        << "F1 F1" << false << false;
    QTest::newRow("the backup's copy changed: fetched again for the backup alone")
        << true << true << false << 1 << 1 << downloaded << none << 3 << "F1 F1" << true << true;
    QTest::newRow("the backup changed twice: the main copy stays, the file fails")
        << true << true << false << 2 << 1 << failed << int(DownloadOutcome::CopyDiffers) << 1
        << "F1 F1" << true << false;
    // The main copy is read back against its record: verified there too.
    QTest::newRow("the main folder holds it: fetched for the backup alone")
        << true << true << true << 0 << 0 << int(DownloadOutcome::AlreadyDownloaded) << none << 3
        << "F1" << true << true;
    QTest::newRow("a backup that cannot be written: the main copy stays, the file fails")
        << true << false << false << 0 << 0 << failed << int(DownloadOutcome::BackupNotWritable)
        << 1 << "F1" << true << false;
}

// Each copy is read back from the disk and compared with what the camera
// sent; the outcome names the folders whose copy holds it.
void tst_BatchEngine::copies()
{
    QFETCH(bool, backup);
    QFETCH(bool, backupWritable);
    QFETCH(bool, mainHolds);
    QFETCH(int, flips);
    QFETCH(int, flipFolder);
    QFETCH(int, result);
    QFETCH(int, reason);
    QFETCH(int, verified);
    QFETCH(QString, asked);
    QFETCH(bool, inMain);
    QFETCH(bool, inBackup);

    QTemporaryDir main;
    QTemporaryDir second;
    QVERIFY(main.isValid() && second.isValid());
    QStringList folders{main.path() + "/"};
    QString backupPath = second.path() + "/backup/";
    // A backup folder is there before the batch: none is ever made.
    QVERIFY(!backupWritable || QDir().mkpath(backupPath));
    if (!backupWritable) {
        // A file where a folder of the path should be: nothing can be made
        // there, whoever runs the test.
        QFile blocker(second.path() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        backupPath = second.path() + "/file/backup/";
    }
    if (backup) {
        folders << backupPath;
    }
    if (mainHolds) {
        QFile held(main.path() + "/" + nameOf(1));
        QVERIFY(held.open(QIODevice::WriteOnly) && held.write(bodyOf(1)) == bodyOf(1).size());
        // As an earlier download stored it: dated by the camera.
        QVERIFY(held.flush() && held.setFileTime(CameraDate, QFileDevice::FileModificationTime));
        held.close();
        QVERIFY2(ManifestFixture::record(main.path(), {nameOf(1)}),
                 "the earlier download's manifest could not be written");
    }
    ScriptedHttpPeer camera;
    serve(camera);
    const TestDisk::ReadBackFlips flipped(flips, flipFolder);
    BatchEngine engine("127.0.0.1", camera.port(), folders);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(flipped.into(shortIdle()));
    QSignalSpy done(&engine, &BatchEngine::fileDone);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({1})));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    QCOMPARE(gets(camera), asked);
    QVERIFY2(done.size() == 1, "a file fetched again reported more than one outcome");
    const BatchOutcome outcome = engine.outcomes().at(0);
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.reason, reason);
    QCOMPARE(outcome.verifiedFolders, verified);
    QVERIFY2(outcome.safe() == (verified == (backup ? 3 : 1)),
             "safe() does not follow the copies verified in every folder");
    QCOMPARE(outcome.hash, hashOf(bodyOf(1)));
    QVERIFY2((contentOf(main.path() + "/" + nameOf(1)) == bodyOf(1)) == inMain,
             inMain ? "the main folder lacks the camera's bytes"
                    : "a bad copy stayed in the main folder");
    QVERIFY2(QFile::exists(main.path() + "/" + nameOf(1)) == inMain,
             "a copy that differs was left in the main folder");
    QVERIFY2((contentOf(backupPath + nameOf(1)) == bodyOf(1)) == inBackup,
             inBackup ? "the backup lacks the camera's bytes" : "a bad copy stayed in the backup");
    QVERIFY2(QFile::exists(backupPath + nameOf(1)) == inBackup,
             "a copy that differs was left in the backup");
}

void tst_BatchEngine::copiesPerFolder_data()
{
    QTest::addColumn<QList<int>>("batch");
    QTest::addColumn<bool>("backup");           // a second folder beside the main one
    QTest::addColumn<QList<int>>("mainHeld");   // stored and recorded there before
    QTest::addColumn<QList<int>>("backupHeld"); // the same in the backup
    QTest::addColumn<QString>("changed");       // "main in place", "main zeroed", "backup in place"
    QTest::addColumn<int>("flips");             // main read-backs that find a byte changed
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("copies"); // per file, copiesOf()
    QTest::addColumn<QString>("summary");

    const QString dot = QString::fromUtf8(" \u00b7 ");
    QTest::newRow("two folders, fetched for both")
        << QList<int>{1} << true << QList<int>{} << QList<int>{} << "" << 0 << "F1"
        << QStringList{"stored F1.MP4 | stored F1.MP4"} << "Downloaded 1 of 1";
    QTest::newRow("held in both: nothing fetched")
        << QList<int>{1} << true << QList<int>{1} << QList<int>{1} << "" << 0 << ""
        << QStringList{"recorded F1.MP4 | recorded F1.MP4"}
        << "Downloaded 0 of 1" + dot + "1 already downloaded";
    // The backup set after the download: each file fetched again for it.
    QTest::newRow("a backup set after the download: copied there, not already downloaded")
        << QList<int>{1, 2} << true << QList<int>{1, 2} << QList<int>{} << "" << 0 << "F1 F2"
        << QStringList{"recorded F1.MP4 | stored F1.MP4", "recorded F2.MP4 | stored F2.MP4"}
        << "Downloaded 0 of 2" + dot + "2 copied to the backup folder";
    QTest::newRow("one for the backup alone, one for both: the backup's count is of both")
        << QList<int>{1, 2} << true << QList<int>{1} << QList<int>{} << "" << 0 << "F1 F2"
        << QStringList{"recorded F1.MP4 | stored F1.MP4", "stored F2.MP4 | stored F2.MP4"}
        << "Downloaded 1 of 2" + dot + "2 copied to the backup folder";
    QTest::newRow("a recorded copy changed in place: said, with where the good copy is")
        << QList<int>{1} << false << QList<int>{1} << QList<int>{} << "main in place" << 0 << "F1"
        << QStringList{"stored F1-1.MP4 (F1.MP4 changed)"}
        << "Downloaded 1 of 1" + dot +
               "the copy under F1.MP4 differs from its record (disk fault?); the good copy is "
               "now F1-1.MP4";
    QTest::newRow("a recorded copy overwritten since (its date moved): said too")
        << QList<int>{1} << false << QList<int>{1} << QList<int>{} << "main zeroed" << 0 << "F1"
        << QStringList{"stored F1-1.MP4 (F1.MP4 changed)"}
        << "Downloaded 1 of 1" + dot +
               "the copy under F1.MP4 differs from its record (disk fault?); the good copy is "
               "now F1-1.MP4";
    QTest::newRow("the backup's recorded copy changed: copied there beside it")
        << QList<int>{1} << true << QList<int>{1} << QList<int>{1} << "backup in place" << 0 << "F1"
        << QStringList{"recorded F1.MP4 | stored F1-1.MP4 (F1.MP4 changed)"}
        << "Downloaded 0 of 1" + dot + "1 copied to the backup folder" + dot +
               "the copy under F1.MP4 in the backup folder differs from its record (disk "
               "fault?); the good copy there is now F1-1.MP4";
    QTest::newRow("changed, and the new copy reads back changed twice: no good copy")
        << QList<int>{1} << false << QList<int>{1} << QList<int>{} << "main in place" << 2
        << "F1 F1" << QStringList{"none F1-1.MP4 (F1.MP4 changed)"}
        << "Downloaded 0 of 1" + dot +
               "the copy under F1.MP4 differs from its record (disk fault?); no good copy was "
               "stored" +
               dot +
               "1 failed: F1.MP4 (the copy on the disk differs from what the camera sent "
               "(disk fault?))";
}

// Each file's outcome says per folder whether its copy was stored now,
// found there as recorded, or not made, and names a recorded copy that reads
// back other than its record with the good copy beside it; the summary
// counts the copies made for the backup alone and never calls them already
// downloaded.
void tst_BatchEngine::copiesPerFolder()
{
    QFETCH(QList<int>, batch);
    QFETCH(bool, backup);
    QFETCH(QList<int>, mainHeld);
    QFETCH(QList<int>, backupHeld);
    QFETCH(QString, changed);
    QFETCH(int, flips);
    QFETCH(QString, asked);
    QFETCH(QStringList, copies);
    QFETCH(QString, summary);

    QTemporaryDir main;
    QTemporaryDir second;
    QVERIFY(main.isValid() && second.isValid());
    QStringList folders{main.path() + "/"};
    if (backup) {
        folders << second.path() + "/";
    }
    QVERIFY2(storeAsBefore(folders.first(), mainHeld), "the earlier download was not set up");
    QVERIFY2(!backup || storeAsBefore(folders.last(), backupHeld),
             "the earlier backup was not set up");
    if (!changed.isEmpty()) {
        const QString folder = changed.startsWith("backup") ? folders.last() : folders.first();
        QVERIFY(changeOnDisk(folder + nameOf(batch.first()), bodyOf(batch.first()),
                             changed.section(' ', 1)));
    }
    const QByteArray before = contentOf(folders.first() + nameOf(batch.first()));
    ScriptedHttpPeer camera;
    serve(camera);
    const TestDisk::ReadBackFlips flipped(flips, 0);
    BatchEngine engine("127.0.0.1", camera.port(), folders);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(flipped.into(shortIdle()));
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf(batch)));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    QCOMPARE(gets(camera), asked);
    QStringList got;
    for (const BatchOutcome& outcome : engine.outcomes()) {
        got << copiesOf(outcome);
        QCOMPARE(outcome.copies.size(), folders.size());
        for (int i = 0; i < outcome.copies.size(); ++i) {
            QVERIFY2((outcome.copies.at(i).state != DownloadOutcome::NoCopy) ==
                         ((outcome.verifiedFolders & (1 << i)) != 0),
                     qPrintable(outcome.name + ": a copy's state and its verified bit disagree"));
        }
    }
    QCOMPARE(got, copies);
    QCOMPARE(BatchWords::summary(engine.outcomes(), false), summary);
    // The changed copy is left as it is: the user decides about it.
    if (!changed.isEmpty() && !changed.startsWith("backup")) {
        QCOMPARE(contentOf(folders.first() + nameOf(batch.first())), before);
    }
    for (int i = 0; i < folders.size(); ++i) {
        for (const BatchOutcome& outcome : engine.outcomes()) {
            const BatchOutcome::Copy copy = outcome.copyIn(i);
            if (copy.state != DownloadOutcome::NoCopy) {
                QVERIFY2(contentOf(folders.at(i) + copy.localName) ==
                             bodyOf(batch.at(outcome.index)),
                         qPrintable(folders.at(i) + copy.localName + " is not the good copy"));
            }
        }
    }
}

void tst_BatchEngine::progressCountsWhatIsFetched_data()
{
    QTest::addColumn<bool>("backup");        // an empty second folder beside the main one
    QTest::addColumn<QList<int>>("held");    // stored and recorded in the main folder before
    QTest::addColumn<QList<int>>("changed"); // of those, changed on the disk since
    QTest::addColumn<QList<int>>("counted"); // the files the progress's bytes are of

    QTest::newRow("two of four held: their bytes are no part of it")
        << false << QList<int>{0, 2} << QList<int>{} << QList<int>{1, 3};
    QTest::newRow("a held copy changed on the disk: counted once it is fetched")
        << false << QList<int>{0, 2} << QList<int>{0} << QList<int>{0, 1, 3};
    QTest::newRow("held in the main folder alone: fetched for the backup, counted")
        << true << QList<int>{0, 2} << QList<int>{} << QList<int>{0, 1, 2, 3};
}

// The batch's bytes and time left are of what it fetches: files that every
// folder holds as recorded are read back, not fetched, and count nothing.
void tst_BatchEngine::progressCountsWhatIsFetched()
{
    QFETCH(bool, backup);
    QFETCH(QList<int>, held);
    QFETCH(QList<int>, changed);
    QFETCH(QList<int>, counted);

    QTemporaryDir main;
    QTemporaryDir second;
    QVERIFY(main.isValid() && second.isValid());
    QStringList folders{main.path() + "/"};
    if (backup) {
        folders << second.path() + "/";
    }
    QVERIFY2(storeAsBefore(folders.first(), held), "the earlier download was not set up");
    for (const int file : changed) {
        QVERIFY(changeOnDisk(folders.first() + nameOf(file), bodyOf(file), "in place"));
    }
    qint64 total = 0;
    for (const int file : counted) {
        total += bodyOf(file).size();
    }
    ScriptedHttpPeer camera;
    // File 1 comes slowly: the batch reports while it is under way.
    serve(camera, {}, {1});
    BatchEngine engine("127.0.0.1", camera.port(), folders);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QVector<BatchProgress> reports;
    connect(&engine, &BatchEngine::progressed, this,
            [&](const BatchProgress& now) { reports << now; });
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({0, 1, 2, 3})));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    int during = 0;
    for (const BatchProgress& now : reports) {
        QVERIFY2(now.done <= now.total, "more done than in all");
        if (now.name == nameOf(1) && now.done > 0) {
            ++during;
            QVERIFY2(
                now.total == total,
                qPrintable(
                    QString("a total of %1 bytes while %2 are fetched").arg(now.total).arg(total)));
        }
    }
    QVERIFY2(during > 0, "no report while file 1 came in");
    QCOMPARE(engine.progress().total, total);
    QCOMPARE(engine.progress().done, total);
}

void tst_BatchEngine::resumeHashesAsOneTransfer_data()
{
    QTest::addColumn<int>("mainKept");   // bytes of the main folder's part
    QTest::addColumn<int>("backupKept"); // of the backup's part; -1: no backup
    QTest::addColumn<QByteArray>("range");

    // Parts shorter than the resume's overlap are all asked for again.
    QTest::newRow("the main part resumed") << 1500 << -1 << QByteArray("Range:bytes=0-");
    QTest::newRow("two parts: the shorter one decides")
        << 2500 << 1000 << QByteArray("Range:bytes=0-");
    QTest::newRow("the backup's part longer") << 700 << 2600 << QByteArray("Range:bytes=0-");
}

// A transfer that goes on from parts hashes the bytes they hold from the
// disk: its hash is that of the recording fetched at once, and every copy
// holds the recording.
void tst_BatchEngine::resumeHashesAsOneTransfer()
{
    QFETCH(int, mainKept);
    QFETCH(int, backupKept);
    QFETCH(QByteArray, range);

    const QByteArray body = bodyOf(1);
    const QString part = "/.partial/" + PartFile::resumableName(nameOf(1), body.size(), CameraDate);
    QTemporaryDir main;
    QTemporaryDir second;
    QTemporaryDir whole;
    QVERIFY(main.isValid() && second.isValid() && whole.isValid());
    QStringList folders{main.path() + "/"};
    const auto keep = [&](const QString& folder, int bytes) {
        QDir().mkpath(folder + "/.partial");
        QFile kept(folder + part);
        return kept.open(QIODevice::WriteOnly) && kept.write(body.left(bytes)) == bytes;
    };
    QVERIFY(keep(main.path(), mainKept));
    if (backupKept >= 0) {
        QVERIFY(keep(second.path(), backupKept));
        folders << second.path() + "/";
    }

    ScriptedHttpPeer camera;
    camera.setRequestResponder([body](const QByteArray&, const QByteArray& request) {
        const int at = request.indexOf("Range:bytes=");
        if (at < 0) {
            return S::reply(ok(body));
        }
        const qint64 from = request.mid(at + 12).split('-').first().toLongLong();
        return S::reply("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                        QByteArray::number(from) + "-" + QByteArray::number(body.size() - 1) + "/" +
                        QByteArray::number(body.size()) + "\r\nContent-Length: " +
                        QByteArray::number(body.size() - from) + "\r\n\r\n" + body.mid(int(from)));
    });
    BatchEngine resumed("127.0.0.1", camera.port(), folders);
    resumed.setTransferOptions(shortIdle());
    QSignalSpy resumedEnd(&resumed, &BatchEngine::finished);
    QVERIFY(resumed.start(filesOf({1})));
    QVERIFY2(resumedEnd.wait(BatchWaitMs), "the resumed batch did not end");
    QVERIFY2(camera.requests().size() == 1 && camera.requests().first().contains(range),
             qPrintable("the camera was not asked for the rest: " +
                        QString::fromLatin1(camera.requests().value(0))));

    BatchEngine single("127.0.0.1", camera.port(), whole.path() + "/");
    single.setTransferOptions(shortIdle());
    QSignalSpy singleEnd(&single, &BatchEngine::finished);
    QVERIFY(single.start(filesOf({1})));
    QVERIFY2(singleEnd.wait(BatchWaitMs), "the single-shot batch did not end");

    const BatchOutcome outcome = resumed.outcomes().at(0);
    QCOMPARE(outcome.result, int(DownloadOutcome::Downloaded));
    QCOMPARE(outcome.hash, single.outcomes().at(0).hash);
    QCOMPARE(outcome.hash, hashOf(body));
    QCOMPARE(outcome.verifiedFolders, backupKept >= 0 ? 3 : 1);
    for (const QString& folder : folders) {
        QVERIFY2(contentOf(folder + nameOf(1)) == body,
                 qPrintable(folder + " does not hold the recording"));
    }
}

// A backup on the main folder's device is said once per batch; one on
// another device would not be, which a test machine cannot show.
void tst_BatchEngine::copiesOnOneDiskSaidOnce()
{
    QTemporaryDir main;
    QVERIFY(main.isValid());
    ScriptedHttpPeer camera;
    serve(camera);
    const QStringList folders{main.path() + "/main/", main.path() + "/not made yet/backup/"};
    BatchEngine engine("127.0.0.1", camera.port(), folders);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QSignalSpy said(&engine, &BatchEngine::copiesOnOneDisk);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({0, 1})));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");
    QVERIFY2(said.size() == 1, "two folders of one disk were not said once");
    QVERIFY(engine.copiesShareDisk());

    BatchEngine alone("127.0.0.1", camera.port(), main.path() + "/alone/");
    alone.setTransferOptions(shortIdle());
    QSignalSpy saidAlone(&alone, &BatchEngine::copiesOnOneDisk);
    QSignalSpy aloneEnd(&alone, &BatchEngine::finished);
    QVERIFY(alone.start(filesOf({0})));
    QVERIFY2(aloneEnd.wait(BatchWaitMs), "the batch did not end");
    QVERIFY2(saidAlone.isEmpty(), "one folder was said to share a disk");
}

void tst_BatchEngine::backupAsFound_data()
{
    // Under the test's root; the download folder is ROOT/DCIM, there
    // before. OTHER: a folder on another device.
    QTest::addColumn<QStringList>("setup"); // "dir:PATH", "link:PATH=TARGET"
    QTest::addColumn<QString>("backup");
    QTest::addColumn<bool>("goneAfterLook"); // the drive pulled once the batch has its folders
    QTest::addColumn<int>("copies");         // of the stored recording
    QTest::addColumn<QString>("verified");   // the questions' and the marks' words
    QTest::addColumn<QString>("note");       // %1: the backup folder as set

    const QString oneDisk = "The backup folder %1 is on the download folder's disk: 2 copies on "
                            "one disk count as one.";
    const QString absent = "The backup folder is not there: %1 (is the drive plugged in?)";
    const QString same = "There is one copy: the backup folder is the download folder (%1).";
    const QString alone = "verified in the download folder";
    QTest::newRow("on another disk")
        << QStringList{"dir:OTHER/usb"} << "OTHER/usb" << false << 2 << "verified in 2 folders"
        << "";
    QTest::newRow("on the download folder's disk")
        << QStringList{"dir:ROOT/usb"} << "ROOT/usb" << false << 1
        << "verified in the download folder and its backup (2 copies on one disk count as one)"
        << oneDisk;
    QTest::newRow("under a mount point with nothing mounted")
        << QStringList{"dir:ROOT/media/usb"} << "ROOT/media/usb/dives" << false << 1 << alone
        << absent;
    QTest::newRow("pulled out during the batch")
        << QStringList{"dir:OTHER/usb"} << "OTHER/usb" << true << 1 << alone << "";
    QTest::newRow("the download folder through a link")
        << QStringList{"link:ROOT/usb=ROOT/DCIM"} << "ROOT/usb" << false << 1 << alone << same;
    QTest::newRow("the download folder through /./")
        << QStringList() << "ROOT/./DCIM" << false << 1 << alone << same;
    QTest::newRow("the download folder through //")
        << QStringList() << "ROOT//DCIM" << false << 1 << alone << same;
    QTest::newRow("the download folder with a trailing /")
        << QStringList() << "ROOT/DCIM/" << false << 1 << alone << same;
}

// The batch as the front ends run it: the folders looked at, each locked,
// then stored into. A backup folder that is not there is never made and the
// batch stores into the download folder alone; the download folder by
// another name is one folder (no lock refused); a recording is verified in
// 2 folders only when they are on two disks; each case says so.
void tst_BatchEngine::backupAsFound()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, backup);
    QFETCH(bool, goneAfterLook);
    QFETCH(int, copies);
    QFETCH(QString, verified);
    QFETCH(QString, note);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    std::unique_ptr<QTemporaryDir> other;
    if ((backup + setup.join(' ')).contains("OTHER")) {
        const QString device = TestEnvironment::otherDevice(root.path());
        if (device.isEmpty()) {
            QSKIP("no folder on another device than the temporary folder's (/dev/shm)");
        }
        other = std::make_unique<QTemporaryDir>(device + "/kelpy-XXXXXX");
        QVERIFY(other->isValid());
    }
    // A row's path with ROOT and OTHER put in.
    const auto pathOf = [&](QString written) {
        written.replace("ROOT", root.path());
        return other ? written.replace("OTHER", other->path()) : written;
    };
    const QString download = root.path() + "/DCIM/";
    QVERIFY(QDir().mkpath(download));
    for (const QString& step : setup) {
        const QString path = pathOf(step.section(':', 1).section('=', 0, 0));
        QVERIFY2(step.startsWith("dir:") ? QDir().mkpath(path)
                                         : QFile::link(pathOf(step.section('=', 1)), path),
                 qPrintable("step " + step + " failed"));
    }
    const QString backupPath = pathOf(backup);
    const bool backupThere = QFileInfo::exists(backupPath);

    const CopyFolders found(download, backupPath);
    QCOMPARE(FolderWords::note(found),
             note.isEmpty() ? note : note.arg(QDir::cleanPath(backupPath)));
    std::vector<std::unique_ptr<FolderLock>> locks;
    for (const QString& folder : found.folders()) {
        locks.push_back(std::make_unique<FolderLock>());
        const FolderLock::Take taken = locks.back()->take(
            folder, locks.size() == 1 ? FolderLock::Missing::Make : FolderLock::Missing::Fail);
        QVERIFY2(taken == FolderLock::Take::Taken, qPrintable(folder + " was not locked"));
    }
    // The batch takes them itself.
    locks.clear();
    if (goneAfterLook) {
        QVERIFY(QDir(backupPath).removeRecursively());
    }
    ScriptedHttpPeer camera;
    serve(camera);
    BatchEngine engine("127.0.0.1", camera.port(), found.folders());
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({1})));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    const BatchOutcome outcome = engine.outcomes().at(0);
    QVERIFY2(outcome.mainVerified(), "the download folder has no verified copy");
    QCOMPARE(contentOf(download + nameOf(1)), bodyOf(1));
    QCOMPARE(gets(camera), QString("F1"));
    QVERIFY2(QFileInfo::exists(backupPath) == (backupThere && !goneAfterLook),
             "a backup folder that was not there was made");
    if (goneAfterLook) {
        QCOMPARE(outcome.result, int(DownloadOutcome::Failed));
        QCOMPARE(outcome.reason, int(DownloadOutcome::BackupNotWritable));
    } else {
        QCOMPARE(outcome.result, int(DownloadOutcome::Downloaded));
        QVERIFY2(outcome.safe(), "the copies are not verified in every folder the batch had");
    }
    // What the questions and the marks count by afterwards.
    const ManifestSafety safety(found.now().folders());
    QCOMPARE(safety.folderCount(), copies);
    QCOMPARE(CardQuestion::verified(safety), verified);
    // A drive pulled out since counts for nothing: the download folder's
    // copy is the one copy.
    QVERIFY2(safety.isSafe(nameOf(1), bodyOf(1).size(), CameraDate),
             "the download folder's verified copy does not count");
}

void tst_BatchEngine::manifests_data()
{
    QTest::addColumn<QString>("setup"); // what the folders held before the batch
    QTest::addColumn<bool>("backup");   // a second folder beside the main one
    QTest::addColumn<QString>("asked"); // the camera's files asked for
    QTest::addColumn<int>("result");    // F1's outcome
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("local");   // its local name in every folder
    QTest::addColumn<QString>("action");  // the batch's entry for it
    QTest::addColumn<int>("generations"); // in each folder afterwards

    const int downloaded = DownloadOutcome::Downloaded;
    const int already = DownloadOutcome::AlreadyDownloaded;
    const int none = DownloadOutcome::NoReason;
    QTest::newRow("one folder") << "" << false << "F1" << downloaded << none << "F1.MP4"
                                << "original" << 1;
    QTest::newRow("two folders, a generation in each")
        << "" << true << "F1" << downloaded << none << "F1.MP4"
        << "original" << 1;
    QTest::newRow("recorded before: read back and marked verified")
        << "recorded" << false << "" << already << none << "F1.MP4"
        << "verified" << 2;
    QTest::newRow("recorded before in both folders")
        << "recorded" << true << "" << already << none << "F1.MP4"
        << "verified" << 2;
    QTest::newRow("another tool's history continued")
        << "other tool" << false << "F1" << downloaded << none << "F1.MP4"
        << "original" << 2;
    QTest::newRow("same size, not recorded, identical: checked and recorded")
        << "same bytes" << false << "F1" << already << int(DownloadOutcome::AlreadyThereChecked)
        << "F1.MP4"
        << "original" << 1;
    QTest::newRow("same size, not recorded, different: stored beside it")
        << "other bytes" << false << "F1" << downloaded << none << "F1-1.MP4"
        << "original" << 1;
    QTest::newRow("a recorded copy zeroed since: not counted")
        << "zeroed" << false << "F1" << downloaded << none << "F1-1.MP4"
        << "original" << 2;
    QTest::newRow("a recorded copy changed in place: not counted")
        << "changed in place" << false << "F1" << downloaded << none << "F1-1.MP4"
        << "original" << 2;
}

// Each folder's manifest gets one generation per batch that stores or checks
// anything there, valid by the published schema, after which the copies are
// safe; what is already there counts only as the manifest records it.
void tst_BatchEngine::manifests()
{
    QFETCH(QString, setup);
    QFETCH(bool, backup);
    QFETCH(QString, asked);
    QFETCH(int, result);
    QFETCH(int, reason);
    QFETCH(QString, local);
    QFETCH(QString, action);
    QFETCH(int, generations);

    QTemporaryDir main;
    QTemporaryDir second;
    QVERIFY(main.isValid() && second.isValid());
    QStringList folders{main.path() + "/"};
    if (backup) {
        folders << second.path() + "/";
    }
    const QByteArray body = bodyOf(1);
    const bool recordedBefore =
        setup == "recorded" || setup == "zeroed" || setup == "changed in place";
    QMap<QString, QMap<QString, QByteArray>> before;
    for (const QString& folder : folders) {
        const QString card = folder + nameOf(1);
        if (recordedBefore) {
            // As an earlier download stored it: dated by the camera.
            QVERIFY(ManifestFixture::write(card, body));
            QFile file(card);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(CameraDate, QFileDevice::FileModificationTime));
        } else if (setup == "same bytes") {
            QVERIFY(ManifestFixture::write(card, body));
        } else if (setup == "other bytes") {
            QVERIFY(ManifestFixture::write(card, QByteArray(body.size(), 'x')));
        }
        if (recordedBefore) {
            QVERIFY2(ManifestFixture::record(folder, {nameOf(1)}),
                     "the earlier download's manifest could not be written");
        }
        if (setup == "zeroed") {
            // As many zero bytes, written a minute later.
            QVERIFY(ManifestFixture::write(card, QByteArray(body.size(), '\0')));
            QFile file(card);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                     QFileDevice::FileModificationTime));
        } else if (setup == "changed in place") {
            // Another byte, the recorded modification time kept.
            const QDateTime modified = QFileInfo(card).lastModified();
            QByteArray changed = body;
            changed[10] = char(changed.at(10) ^ 1);
            QVERIFY(ManifestFixture::write(card, changed));
            QFile file(card);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        } else if (setup == "other tool") {
            const QString name = "0001_other_2025-01-02_030405Z.mhl";
            QVERIFY(ManifestFixture::write(
                folder + "ascmhl/" + name,
                ManifestFixture::otherGeneration({"X.MP4|3|0123456789abcdef"})));
            QVERIFY(ManifestFixture::write(folder + "ascmhl/ascmhl_chain.xml",
                                           ManifestFixture::chain({{1, name}}, folder)));
            QCOMPARE(ManifestHistory::read(folder).state(), ManifestHistory::State::Readable);
        }
        before.insert(folder, ManifestFixture::snapshot(folder + "ascmhl"));
    }

    ScriptedHttpPeer camera;
    serve(camera);
    BatchEngine engine("127.0.0.1", camera.port(), folders);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QSignalSpy unreadable(&engine, &BatchEngine::manifestUnreadable);
    QSignalSpy notWritten(&engine, &BatchEngine::manifestNotWritten);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({1})));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    QCOMPARE(gets(camera), asked);
    QVERIFY2(unreadable.isEmpty() && notWritten.isEmpty(), "a readable manifest was reported");
    const BatchOutcome outcome = engine.outcomes().at(0);
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.reason, reason);
    QCOMPARE(outcome.localName, local);
    QVERIFY2(outcome.safe(), "the outcome does not say the copies are safe");
    QVERIFY2(ManifestSafety(folders).isSafe(nameOf(1), body.size(), CameraDate),
             "the manifests do not make the copies safe");
    const QString why = ManifestFixture::whyNoSchemaCheck();
    for (const QString& folder : folders) {
        QCOMPARE(contentOf(folder + local), body);
        const ManifestHistory history = ManifestHistory::read(folder);
        QCOMPARE(history.state(), ManifestHistory::State::Readable);
        QCOMPARE(history.generations().size(), generations);
        const ManifestRecord* entry = history.last(local);
        QVERIFY2(entry != nullptr && entry->generation == generations,
                 "the batch's generation does not record the copy");
        QCOMPARE(ManifestRecord::actionText(entry->action), action);
        QCOMPARE(entry->xxh64, hashOf(body));
        QCOMPARE(entry->size, qint64(body.size()));
        QCOMPARE(entry->lastModified.toSecsSinceEpoch(),
                 QFileInfo(folder + local).lastModified().toSecsSinceEpoch());
        // Earlier generations stay as they were; only the chain grows.
        const QMap<QString, QByteArray> then = before.value(folder);
        const QMap<QString, QByteArray> now = ManifestFixture::snapshot(folder + "ascmhl");
        for (auto it = then.constBegin(); it != then.constEnd(); ++it) {
            QVERIFY2(it.key().endsWith("ascmhl_chain.xml") || now.value(it.key()) == it.value(),
                     qPrintable(it.key() + " changed"));
        }
        if (why.isEmpty()) {
            const QString last = folder + "ascmhl/" + history.generations().last().fileName;
            QString complaint = ManifestFixture::schemaComplaint(last, false);
            QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
            complaint = ManifestFixture::schemaComplaint(folder + "ascmhl/ascmhl_chain.xml", true);
            QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
        }
    }
    if (!why.isEmpty()) {
        qWarning("schema not checked: %s", qPrintable(why));
    }
}

// A history that cannot be read is left alone and said once; the batch
// stores its copies there all the same, not recorded, so not safe.
void tst_BatchEngine::unreadableHistoryLeftAlone()
{
    QTemporaryDir main;
    QVERIFY(main.isValid());
    const QString folder = main.path() + "/";
    QVERIFY(ManifestFixture::write(folder + "ascmhl/ascmhl_chain.xml", "<ascmhldirectory"));
    const QMap<QString, QByteArray> before = ManifestFixture::snapshot(folder + "ascmhl");
    ScriptedHttpPeer camera;
    serve(camera);
    BatchEngine engine("127.0.0.1", camera.port(), folder);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QSignalSpy unreadable(&engine, &BatchEngine::manifestUnreadable);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({1, 2})));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    QCOMPARE(gets(camera), QString("F1 F2"));
    QVERIFY2(unreadable.size() == 1, "the unreadable history was not said once");
    QCOMPARE(unreadable.first().at(0).toString(), folder);
    QCOMPARE(unreadable.first().at(1).value<ManifestHistory>().state(),
             ManifestHistory::State::Unreadable);
    QVERIFY2(ManifestFixture::snapshot(folder + "ascmhl") == before,
             "a file of the unreadable history changed");
    for (const int file : {1, 2}) {
        QCOMPARE(engine.outcomes().at(file - 1).result, int(DownloadOutcome::Downloaded));
        QCOMPARE(contentOf(folder + nameOf(file)), bodyOf(file));
        QVERIFY2(!ManifestSafety({folder}).isSafe(nameOf(file), bodyOf(file).size(), CameraDate),
                 "a copy no manifest records counts as safe");
    }
}

// A cancelled batch records what it stored before the cancel.
void tst_BatchEngine::cancelRecordsWhatWasStored()
{
    QTemporaryDir main;
    QVERIFY(main.isValid());
    const QString folder = main.path() + "/";
    ScriptedHttpPeer camera;
    serve(camera, {}, {2});
    BatchEngine engine("127.0.0.1", camera.port(), folder);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QSignalSpy progress(&engine, &BatchEngine::fileProgress);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({1, 2})));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toInt() == 1 &&
                                 progress.last().at(1).toLongLong() > 0,
                             BatchWaitMs);
    engine.cancel();
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end after Cancel");

    QCOMPARE(engine.outcomes().at(0).result, int(DownloadOutcome::Downloaded));
    QCOMPARE(engine.outcomes().at(1).result, int(DownloadOutcome::Cancelled));
    const ManifestHistory history = ManifestHistory::read(folder);
    QCOMPARE(history.generations().size(), 1);
    QCOMPARE(history.paths(), QStringList{nameOf(1)});
}

// The engine's own record is what a later batch checks: the copy, dated by
// the camera, is read back, marked verified, and not asked for again.
void tst_BatchEngine::secondBatchVerifies()
{
    QTemporaryDir main;
    QVERIFY(main.isValid());
    const QString folder = main.path() + "/";
    ScriptedHttpPeer camera;
    serve(camera);
    QVector<BatchFile> files = filesOf({1});
    files[0].recorded = QDateTime(QDate(2026, 12, 18), QTime(10, 15, 1));
    for (const QString& asked : {QString("F1"), QString()}) {
        camera.clear();
        BatchEngine engine("127.0.0.1", camera.port(), folder);
        engine.setFreeSpace(PlentyOfRoom::look());
        engine.setTransferOptions(shortIdle());
        QSignalSpy finished(&engine, &BatchEngine::finished);
        QVERIFY(engine.start(files));
        QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");
        QCOMPARE(gets(camera), asked);
        QVERIFY2(engine.outcomes().at(0).safe(), "the copy is not verified");
    }
    const ManifestHistory history = ManifestHistory::read(folder);
    QCOMPARE(history.generations().size(), 2);
    QCOMPARE(history.records().size(), 2);
    QCOMPARE(history.records().at(0).action, ManifestRecord::Action::Original);
    QCOMPARE(history.records().at(1).action, ManifestRecord::Action::Verified);
    QCOMPARE(history.records().at(0).lastModified, files.at(0).recorded);
    QCOMPARE(history.records().at(1).xxh64, hashOf(bodyOf(1)));
}

// A generation that cannot be written is said; the copies stay stored.
void tst_BatchEngine::failedCommitSaid()
{
    QTemporaryDir main;
    QVERIFY(main.isValid());
    const QString folder = main.path() + "/";
    ScriptedHttpPeer camera;
    serve(camera);
    BatchEngine engine("127.0.0.1", camera.port(), folder);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QSignalSpy notWritten(&engine, &BatchEngine::manifestNotWritten);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QSignalSpy started(&engine, &BatchEngine::fileStarted);
    QVERIFY(engine.start(filesOf({1})));
    QVERIFY2(started.wait(BatchWaitMs), "the batch's file did not start");
    // After the start, before the end: a file where the manifest's folder goes.
    QVERIFY(ManifestFixture::write(folder + "ascmhl", "not a folder"));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    QVERIFY2(notWritten.size() == 1, "the generation that could not be written was not said");
    QCOMPARE(notWritten.first().at(0).toString(), folder);
    QCOMPARE(engine.outcomes().at(0).result, int(DownloadOutcome::Downloaded));
    QCOMPARE(contentOf(folder + nameOf(1)), bodyOf(1));
    QCOMPARE(ManifestFixture::read(folder + "ascmhl"), QByteArray("not a folder"));
}

void tst_BatchEngine::finishedOnceRecorded_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("large");    // a history near the reader's bound in each folder
    QTest::addColumn<bool>("slowDisk"); // the free space answers slowly

    QTest::newRow("one folder") << false << false << false;
    QTest::newRow("a backup beside it") << true << false << false;
    QTest::newRow("large histories") << true << true << false;
    QTest::newRow("a slow disk") << false << false << true;
}

// finished() means everything is recorded: when it comes, each folder's
// history already holds the batch's generation with the stored copy. The
// folders are read and written where the engine's own thread does not wait
// for them, however large their histories or slow their disk.
void tst_BatchEngine::finishedOnceRecorded()
{
    QFETCH(bool, backup);
    QFETCH(bool, large);
    QFETCH(bool, slowDisk);

    QTemporaryDir main;
    QTemporaryDir second;
    QVERIFY(main.isValid() && second.isValid());
    QStringList folders{main.path() + "/"};
    if (backup) {
        folders << second.path() + "/";
    }
    int before = 0;
    if (large) {
        before = largeGenerations();
        for (const QString& folder : folders) {
            QVERIFY2(
                ManifestFixture::largeHistory(folder, largeGenerations(), largeGenerationBytes()),
                "the large history could not be written");
            const ManifestHistory history = ManifestHistory::read(folder);
            QVERIFY2(history.state() == ManifestHistory::State::Readable,
                     qPrintable(QString("the large history is not readable: problem %1 in %2")
                                    .arg(int(history.problem()))
                                    .arg(history.problemFile())));
        }
    }
    ScriptedHttpPeer camera;
    serve(camera);
    BatchEngine engine("127.0.0.1", camera.port(), folders);
    engine.setFreeSpace(slowDisk ? slowDiskLook() : PlentyOfRoom::look());
    engine.setTransferOptions(shortIdle());
    QStringList atFinish;
    bool lockedThen = false;
    StallMeter meter;
    qint64 longestGap = -1;
    connect(&engine, &BatchEngine::finished, this, [&] {
        // Up to here; the test's own reading below waits for the disk.
        longestGap = meter.longestMs();
        for (const QString& folder : folders) {
            const ManifestHistory history = ManifestHistory::read(folder);
            const ManifestRecord* entry = history.last(nameOf(1));
            atFinish << QString("%1 generations, F1 %2")
                            .arg(history.generations().size())
                            .arg(entry != nullptr && entry->generation == before + 1
                                     ? ManifestRecord::actionText(entry->action)
                                     : QString("not recorded"));
        }
        // The folders' locks are the batch's until its end.
        FolderLock other;
        lockedThen = other.take(folders.first()) == FolderLock::Take::HeldByAnother;
    });
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QSignalSpy notWritten(&engine, &BatchEngine::manifestNotWritten);
    QVERIFY(engine.start(filesOf({1})));
    QVERIFY2(engine.preparing(), "the batch does not say it prepares");
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    QVERIFY2(longestGap < stallBound(),
             qPrintable(QString("the engine's thread waited %1 ms").arg(longestGap)));
    QCOMPARE(finished.size(), 1);
    QVERIFY2(notWritten.isEmpty(), "a generation was said not written");
    QCOMPARE(gets(camera), QString("F1"));
    QStringList expected;
    for (int i = 0; i < folders.size(); ++i) {
        expected << QString("%1 generations, F1 original").arg(before + 1);
    }
    QCOMPARE(atFinish, expected);
    QVERIFY2(!lockedThen, "the batch's lock was still held when it said it had finished");
    QVERIFY(!engine.running());
    for (const QString& folder : folders) {
        QCOMPARE(contentOf(folder + nameOf(1)), bodyOf(1));
    }
}

void tst_BatchEngine::preparationRefuses_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("second"); // the batch's other folder, or none

    QTest::newRow("no room") << int(BatchRefusal::NoRoom) << QString();
    QTest::newRow("another program's lock") << int(BatchRefusal::FolderBusy) << QString();
    QTest::newRow("the same folder twice") << int(BatchRefusal::SameFolder) << "FOLDER";
    QTest::newRow("the same folder by a link") << int(BatchRefusal::SameFolder) << "LINK/";
    QTest::newRow("the same folder by another spelling")
        << int(BatchRefusal::SameFolder) << "FOLDER/./";
}

// A batch its preparation refuses fetches nothing, says why once, ends
// without finished(), and leaves the engine free for the next batch. One
// folder given twice is neither locked against itself (another program's
// lock, falsely) nor counted as two copies.
void tst_BatchEngine::preparationRefuses()
{
    QFETCH(int, reason);
    QFETCH(QString, second);

    QTemporaryDir main;
    QVERIFY(main.isValid());
    const QString folder = main.path() + "/";
    const QString link = main.path() + "-link";
    QVERIFY(QFile::link(main.path(), link));
    const auto removeLink = qScopeGuard([&] { QFile::remove(link); });
    QStringList folders{folder};
    if (!second.isEmpty()) {
        folders << second.replace("FOLDER", folder).replace("LINK", link);
    }
    FolderLock other;
    const qint64 needed = bodyOf(1).size() + bodyOf(2).size();
    if (reason == BatchRefusal::FolderBusy) {
        QCOMPARE(other.take(folder), FolderLock::Take::Taken);
    }
    ScriptedHttpPeer camera;
    serve(camera);
    BatchEngine engine("127.0.0.1", camera.port(), folders);
    if (reason == BatchRefusal::NoRoom) {
        engine.setFreeSpace([needed](const QString&) { return needed - 1; });
    } else {
        engine.setFreeSpace(PlentyOfRoom::look());
    }
    engine.setTransferOptions(shortIdle());
    QSignalSpy refused(&engine, &BatchEngine::refused);
    QSignalSpy started(&engine, &BatchEngine::fileStarted);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({1, 2})));
    QVERIFY2(refused.wait(BatchWaitMs), "the batch was not refused");

    QCOMPARE(refused.size(), 1);
    const BatchRefusal why = refused.first().at(0).value<BatchRefusal>();
    QCOMPARE(int(why.reason), reason);
    if (reason == BatchRefusal::NoRoom) {
        QCOMPARE(why.room.needed, needed);
        QCOMPARE(why.room.available, needed - 1);
        QCOMPARE(why.room.folder, folder);
    }
    if (reason == BatchRefusal::SameFolder) {
        QCOMPARE(why.folder, folder);
        FolderLock free;
        QVERIFY2(free.take(folder) == FolderLock::Take::Taken,
                 "a batch refused for a folder given twice kept its lock");
    }
    QVERIFY(!engine.running());
    QVERIFY2(started.isEmpty() && finished.isEmpty(), "a refused batch started or finished");
    QVERIFY2(camera.requests().isEmpty(), "a refused batch asked the camera");

    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setFolders({folder});
    other.release();
    QVERIFY2(engine.start(filesOf({1, 2})), "the engine took no batch after a refusal");
    QVERIFY2(finished.wait(BatchWaitMs), "the next batch did not end");
    QCOMPARE(gets(camera), QString("F1 F2"));
    QCOMPARE(refused.size(), 1);
}

void tst_BatchEngine::stopWhilePreparing_data()
{
    QTest::addColumn<bool>("deleted"); // the engine goes instead of a Cancel

    QTest::newRow("cancel") << false;
    QTest::newRow("engine deleted") << true;
}

// A preparation held by a slow disk holds nobody: a second batch is refused
// meanwhile, Cancel ends the batch at once (nothing fetched, no file
// started), and the engine goes without waiting for the disk. The thread
// left behind ends on its own once the disk answers.
void tst_BatchEngine::stopWhilePreparing()
{
    QFETCH(bool, deleted);

    QTemporaryDir main;
    QVERIFY(main.isValid());
    ScriptedHttpPeer camera;
    serve(camera);
    auto engine = std::make_unique<BatchEngine>("127.0.0.1", camera.port(), main.path() + "/");
    engine->setFreeSpace(slowDiskLook());
    engine->setTransferOptions(shortIdle());
    QSignalSpy started(engine.get(), &BatchEngine::fileStarted);
    QSignalSpy finished(engine.get(), &BatchEngine::finished);
    QVERIFY(engine->start(filesOf({1, 2})));
    QVERIFY2(!engine->start(filesOf({3})), "a second batch started while the first prepared");
    QTest::qWait(SlowDiskMs / 5);
    QVERIFY2(engine->preparing(), "the slow disk did not hold the preparation");
    QCOMPARE(engine->progress().preparing, true);

    QElapsedTimer stopping;
    stopping.start();
    if (deleted) {
        engine.reset();
    } else {
        engine->cancel();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!engine->running() && engine->cancelled());
        QCOMPARE(engine->outcomes().size(), 2);
        for (const BatchOutcome& outcome : engine->outcomes()) {
            QCOMPARE(outcome.result, BatchOutcome::Pending);
        }
    }
    const qint64 bound = BatchEngine::StopWaitMs + stallBound();
    QVERIFY2(stopping.elapsed() < bound,
             qPrintable(QString("stopping took %1 ms").arg(stopping.elapsed())));
    // The disk answers, later: still nothing starts.
    QTRY_COMPARE_WITH_TIMEOUT(JobThread::count(), 0, BatchWaitMs);
    QTest::qWait(ShortProbeMs);
    QVERIFY2(started.isEmpty(), "a file started after the stop");
    QVERIFY2(camera.requests().isEmpty(), "the camera was asked after the stop");
}

QTEST_GUILESS_MAIN(tst_BatchEngine)
#include "tst_batchengine.moc"
