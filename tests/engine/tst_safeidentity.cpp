#include "BatchEngine.h"
#include "BatchWords.h"
#include "DownloadFileThread.h"
#include "ManifestSafety.h"
#include "OffloadWords.h"
#include "PartFile.h"
#include "PlentyOfRoom.h"
#include "ScriptedBody.h"
#include "ScriptedHttpPeer.h"
#include "TestDisk.h"
#include "TestEnvironment.h"
#include "Xxh64.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

// Which recording a stored copy or a kept part stands for: the batch engine
// against a scripted camera whose card holds, under a name and size it held
// before, another recording (another camera date, other bytes), or none with
// a date, and against the parts and copies a folder may hold.

using S = ScriptedHttpPeer;

namespace {
constexpr int BatchWaitMs = 20000;
const QByteArray FilePath = "/sd/DCIM/100PELAG/";
// Well beyond the resume's overlap, so that a resume asks from inside the part.
constexpr int Size = 300000;
constexpr int Kept = 200000;
const QString Card = QStringLiteral("REC.MP4");
// The first recording's camera date, and the next dive's.
const QDateTime FirstDate(QDate(2026, 12, 18), QTime(10, 15, 1));
const QDateTime NextDate = FirstDate.addDays(1);

// The first recording's bytes.
QByteArray oldBytes()
{
    return ScriptedBody::pattern(Size);
}

// Another recording of the same size.
QByteArray newBytes()
{
    QByteArray bytes = ScriptedBody::pattern(Size + 7).right(Size);
    return bytes;
}

// The first recording with a byte changed inside the bytes a resume of Kept
// asks for again.
QByteArray newTail()
{
    QByteArray bytes = oldBytes();
    bytes[Kept - 10] = char(bytes.at(Kept - 10) ^ 0x5a);
    return bytes;
}

QByteArray bytesOf(const QString& which)
{
    if (which == "old") {
        return oldBytes();
    }
    if (which == "new") {
        return newBytes();
    }
    return newTail();
}

QDateTime dateOf(const QString& which)
{
    if (which == "first") {
        return FirstDate;
    }
    return which == "next" ? NextDate : QDateTime();
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QString hashOf(const QByteArray& bytes)
{
    return QString::fromStdString(Xxh64::hex(Xxh64::of(bytes.constData(), bytes.size())));
}

// The Range field's first byte, or -1 when there is none.
qint64 rangeOf(const QByteArray& request)
{
    const QByteArray field = "Range:bytes=";
    const int at = request.indexOf(field);
    if (at < 0) {
        return -1;
    }
    const int from = at + field.size();
    return request.mid(from, request.indexOf('-', from) - from).toLongLong();
}
} // namespace

class tst_SafeIdentity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identity_data();
    void identity();

private:
    // Serves name's bytes, whole or from a Range, as the camera holds them now.
    void serve(ScriptedHttpPeer& camera, const QString& name);
    // One batch of name with the camera's date into folder.
    bool runBatch(BatchEngine& engine, const QString& name, const QDateTime& date);

    std::mutex lock;
    QByteArray served;
};

void tst_SafeIdentity::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_SafeIdentity::serve(ScriptedHttpPeer& camera, const QString& name)
{
    camera.setRequestResponder([this, name](const QByteArray& target, const QByteArray& request) {
        if (!target.endsWith(FilePath + name.toUtf8())) {
            return S::reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
        QByteArray body;
        {
            const std::lock_guard<std::mutex> guard(lock);
            body = served;
        }
        const qint64 from = rangeOf(request);
        if (from < 0) {
            return S::reply("HTTP/1.1 200 OK\r\nContent-Length: " +
                            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
        const QByteArray rest = body.mid(int(from));
        return S::reply(
            "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) +
            "-" + QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size()) +
            "\r\nContent-Length: " + QByteArray::number(rest.size()) + "\r\n\r\n" + rest);
    });
}

bool tst_SafeIdentity::runBatch(BatchEngine& engine, const QString& name, const QDateTime& date)
{
    BatchFile file;
    file.name = name;
    file.size = Size;
    file.recorded = date;
    QSignalSpy finished(&engine, &BatchEngine::finished);
    return engine.start({file}) && finished.wait(BatchWaitMs);
}

void tst_SafeIdentity::identity_data()
{
    QTest::addColumn<QString>("name");       // the card's name of the recording
    QTest::addColumn<QString>("before");     // what the folder holds
    QTest::addColumn<QString>("camera");     // the card's bytes now: old, new, tail
    QTest::addColumn<QString>("date");       // the card's date now: first, next, none
    QTest::addColumn<int>("flips");          // copies changed on the disk before read-back
    QTest::addColumn<QList<qint64>>("gets"); // each GET's Range start, -1 for none
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("local"); // where the recording is afterwards, "" nowhere
    QTest::addColumn<bool>("safeBefore");
    QTest::addColumn<bool>("safeAfter");

    const int downloaded = DownloadOutcome::Downloaded;
    const int already = DownloadOutcome::AlreadyDownloaded;
    const int none = DownloadOutcome::NoReason;
    const qint64 overlapStart = Kept - DownloadFileThread::ResumeOverlapBytes;
    using Gets = QList<qint64>;

    // "stored": an earlier batch stored the old recording of the first date.
    QTest::newRow("the same recording again: nothing fetched")
        << Card << "stored"
        << "old"
        << "first" << 0 << Gets{} << already << none << Card << true << true;
    QTest::newRow("a new camera date under a known name and size: stored beside")
        << Card << "stored"
        << "new"
        << "next" << 0 << Gets{-1} << downloaded << none << "REC-1.MP4" << false << true;
    QTest::newRow("no camera date, the same bytes: fetched and compared")
        << Card << "stored"
        << "old"
        << "none" << 0 << Gets{-1} << already << int(DownloadOutcome::AlreadyThereChecked) << Card
        << false << false;
    QTest::newRow("no camera date, other bytes: stored beside")
        << Card << "stored"
        << "new"
        << "none" << 0 << Gets{-1} << downloaded << none << "REC-1.MP4" << false << false;
    // "part": the old recording's first Kept bytes under the identity named.
    QTest::newRow("a part of another camera date: never resumed")
        << Card << "part first"
        << "new"
        << "next" << 0 << Gets{-1} << downloaded << none << Card << false << true;
    QTest::newRow("a part of no date for a recording of one: never resumed")
        << Card << "part none"
        << "new"
        << "next" << 0 << Gets{-1} << downloaded << none << Card << false << true;
    QTest::newRow("a changed tail under the same identity: fetched afresh")
        << Card << "part next"
        << "tail"
        << "next" << 0 << Gets{overlapStart, -1} << downloaded << int(DownloadOutcome::PartChanged)
        << Card << false << true;
    QTest::newRow("an unchanged part: resumed")
        << Card << "part next"
        << "old"
        << "next" << 0 << Gets{overlapStart} << downloaded << none << Card << false << true;
    QTest::newRow("a recording named as the history's folder: stored beside it")
        << "ascmhl"
        << ""
        << "old"
        << "next" << 0 << Gets{-1} << downloaded << none << "ascmhl-1" << false << true;
    QTest::newRow("a copy that reads back changed, twice: never under the name")
        << Card << ""
        << "old"
        << "next" << 2 << Gets{-1, -1} << int(DownloadOutcome::Failed)
        << int(DownloadOutcome::CopyDiffers) << "" << false << false;
}

// A stored copy stands for a recording only by name, size and the camera's
// date; a part is resumed only into its own recording and only once the
// camera sends its last bytes again unchanged; a copy has the recording's
// name only once it read back as it came in. The stored file is the camera's
// recording byte for byte.
void tst_SafeIdentity::identity()
{
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(QString, camera);
    QFETCH(QString, date);
    QFETCH(int, flips);
    QFETCH(QList<qint64>, gets);
    QFETCH(int, result);
    QFETCH(int, reason);
    QFETCH(QString, local);
    QFETCH(bool, safeBefore);
    QFETCH(bool, safeAfter);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";
    ScriptedHttpPeer peer;
    serve(peer, name);
    QString partPath;
    if (before == "stored") {
        {
            const std::lock_guard<std::mutex> guard(lock);
            served = oldBytes();
        }
        BatchEngine first("127.0.0.1", peer.port(), folder);
        QVERIFY2(runBatch(first, name, FirstDate), "the first batch did not end");
        QCOMPARE(first.outcomes().at(0).result, int(DownloadOutcome::Downloaded));
        QVERIFY2(ManifestSafety({folder}).isSafe(name, Size, FirstDate),
                 "the first recording is not safe after its batch");
    } else if (before.startsWith("part")) {
        QVERIFY(QDir().mkpath(folder + PartFile::FolderName));
        partPath = folder + PartFile::FolderName + "/" +
                   PartFile::resumableName(name, Size, dateOf(before.section(' ', 1)));
        QFile part(partPath);
        QVERIFY(part.open(QIODevice::WriteOnly) &&
                part.write(oldBytes().left(Kept)) == qint64(Kept));
    }
    const QByteArray bytes = bytesOf(camera);
    const QDateTime cameraDate = dateOf(date);
    {
        const std::lock_guard<std::mutex> guard(lock);
        served = bytes;
    }
    QVERIFY2(ManifestSafety({folder}).isSafe(name, Size, cameraDate) == safeBefore,
             safeBefore ? "the recording is not safe before the batch"
                        : "a recording with no copy of its own counts as safe");

    peer.clear();
    const TestDisk::ReadBackFlips flipped(flips);
    BatchEngine engine("127.0.0.1", peer.port(), folder);
    engine.setFreeSpace(PlentyOfRoom::look());
    engine.setTransferOptions(flipped.into(TransferOptions()));
    QSignalSpy notWritten(&engine, &BatchEngine::manifestNotWritten);
    QVERIFY2(runBatch(engine, name, cameraDate), "the batch did not end");

    QList<qint64> ranges;
    for (const QByteArray& request : peer.requests()) {
        ranges << rangeOf(request);
    }
    QCOMPARE(ranges, gets);
    const BatchOutcome outcome = engine.outcomes().at(0);
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.reason, reason);
    QVERIFY2(notWritten.isEmpty(), "the folder's manifest could not be written");
    if (!local.isEmpty()) {
        QCOMPARE(outcome.localName, local);
        QVERIFY2(contentOf(folder + local) == bytes,
                 qPrintable(local + " is not the camera's recording byte for byte"));
        if (!gets.isEmpty()) {
            QCOMPARE(outcome.hash, hashOf(bytes));
        }
    }
    if (before == "stored" && local != Card) {
        QVERIFY2(contentOf(folder + Card) == oldBytes(), "the earlier recording's copy changed");
    }
    if (flips > 0) {
        // Nothing unchecked ever had a recording's name: the bytes changed
        // while the copy was still a part.
        QVERIFY2(!QFileInfo::exists(folder + name) &&
                     !QFileInfo::exists(folder + DownloadTarget::numbered(name, 1)),
                 "a copy that read back changed is under a recording's name");
        const QStringList changed = flipped.done();
        QCOMPARE(changed.size(), flips);
        for (const QString& path : changed) {
            QVERIFY2(path.startsWith(folder + PartFile::FolderName + "/"),
                     qPrintable(path + " was read back under its final name"));
        }
    }
    if (before == "part first" || before == "part none") {
        QVERIFY2(contentOf(partPath) == oldBytes().left(Kept),
                 "the part of another recording changed");
    }
    if (reason == DownloadOutcome::PartChanged) {
        QVERIFY2(
            OffloadWords::outcomeLine(outcome).contains(
                BatchWords::reason(reason, outcome.detail, outcome.otherDetail)),
            qPrintable("the Details line does not say so: " + OffloadWords::outcomeLine(outcome)));
    }
    QVERIFY2(ManifestSafety({folder}).isSafe(name, Size, cameraDate) == safeAfter,
             safeAfter ? "the recording is not safe after the batch"
                       : "a recording with no verified copy of its own counts as safe");
}

QTEST_GUILESS_MAIN(tst_SafeIdentity)
#include "tst_safeidentity.moc"
