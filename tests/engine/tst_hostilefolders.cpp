#include "BatchEngine.h"
#include "ManifestFixture.h"
#include "ManifestSafety.h"
#include "ManifestWords.h"
#include "PartFile.h"
#include "PlentyOfRoom.h"
#include "ScriptedBody.h"
#include "ScriptedHttpPeer.h"
#include "TestEnvironment.h"
#include "TimeBound.h"
#include "Xxh64.h"

#include <QDir>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Whatever stands in a download or a backup folder where the program keeps
// its history, its parts or a recording (a FIFO, a link out of the folder or
// into another one, a chain far too large), a whole batch through the engine
// over a scripted camera neither waits on it nor writes through it: the
// recording goes beside it or the folder goes without a manifest, as said,
// and a copy counts as safe only where its folder's history records it.

using S = ScriptedHttpPeer;
using Problem = ManifestHistory::Problem;
using Gets = QList<qint64>;
namespace Fixture = ManifestFixture;

Q_DECLARE_METATYPE(ManifestHistory::Problem)

namespace {
// A batch of one small recording on loopback takes well under a second; a
// row that waits on a FIFO fails at this bound instead of hanging the run.
constexpr std::chrono::milliseconds Bound(10000);
constexpr int BatchWaitMs = 8000;
const QByteArray FilePath = "/sd/DCIM/100PELAG/";
// Beyond the resume's overlap, so that a part followed through a link would
// ask for a range.
constexpr int Size = 300000;
constexpr int Kept = 200000;
constexpr int OtherSize = 5000;
const QString Card = QStringLiteral("REC.MP4");
const QString Beside = QStringLiteral("REC-1.MP4");
const QString Further = QStringLiteral("REC-2.MP4");
// Another program's file under the recording's name, of another size.
const QByteArray Someone = "not the camera's recording";
// Another recording, stored by an earlier batch so that a history is there.
const QString OtherCard = QStringLiteral("OTHER.MP4");
const QString Chain = QStringLiteral("ascmhl/ascmhl_chain.xml");
const QDateTime Date(QDate(2026, 12, 18), QTime(10, 15, 1));

QByteArray recording()
{
    return ScriptedBody::pattern(Size);
}

QByteArray otherRecording()
{
    return ScriptedBody::pattern(OtherSize + 3).right(OtherSize);
}

QString hashOf(const QByteArray& bytes)
{
    return QString::fromStdString(Xxh64::hex(Xxh64::of(bytes.constData(), bytes.size())));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// What stands under path, never followed: 0 when nothing does.
mode_t kindOf(const QString& path)
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A regular file's bytes; never opens anything else.
QByteArray contentOf(const QString& path)
{
    if (kindOf(path) != S_IFREG) {
        return "(no regular file)";
    }
    return Fixture::read(path);
}

// The link at path as it reads, never made absolute or followed further.
QByteArray linkTarget(const QString& path)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(encoded(path).constData(), target.data(), size_t(target.size()));
    return n < 0 ? QByteArray() : target.left(int(n));
}

bool makeFifo(const QString& path)
{
    return ::mkfifo(encoded(path).constData(), 0600) == 0;
}

bool sparse(const QString& path, qint64 size)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool made = fd >= 0 && ::ftruncate(fd, off_t(size)) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return made;
}

bool dated(const QString& path, const QDateTime& moment)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(moment, QFileDevice::FileModificationTime);
}

// Removes whatever stands at path, a folder with what it holds, a link alone.
bool removeAny(const QString& path)
{
    const mode_t kind = kindOf(path);
    if (kind == 0) {
        return true;
    }
    if (kind == S_IFDIR) {
        return QDir(path).removeRecursively();
    }
    return ::unlink(encoded(path).constData()) == 0;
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

// Whether anything opens a file, as the kernel tells it: a FIFO that was
// opened at all was waited on, or could have been.
class OpenWatch
{
public:
    explicit OpenWatch(const QString& path)
    {
        fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0) {
            watch = ::inotify_add_watch(fd, encoded(path).constData(), IN_OPEN | IN_DONT_FOLLOW);
        }
    }
    ~OpenWatch()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watching() const { return watch >= 0; }
    bool opened()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                return seen;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                seen = seen || (event->mask & IN_OPEN) != 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd = -1;
    int watch = -1;
    bool seen = false;
};

// What one batch did, as its engine said it.
struct Batch
{
    bool started = false;
    bool ended = false;
    QVector<BatchOutcome> outcomes;
    QStringList unreadableFolders;
    QVector<ManifestHistory> unreadable;
    QStringList notWritten;
};

// One batch of file into folders, on the calling thread with an event loop of
// its own; the engine is driven only by start() and its signals.
Batch batchOf(int port, const QStringList& folders, const BatchFile& file)
{
    Batch batch;
    // The thread's event dispatcher, there before the engine starts a timer.
    QEventLoop dispatcher;
    BatchEngine engine(QStringLiteral("127.0.0.1"), port, folders);
    engine.setFreeSpace(PlentyOfRoom::look());
    QObject::connect(&engine, &BatchEngine::manifestUnreadable,
                     [&batch](const QString& folder, const ManifestHistory& history) {
                         batch.unreadableFolders << folder;
                         batch.unreadable << history;
                     });
    QObject::connect(&engine, &BatchEngine::manifestNotWritten,
                     [&batch](const QString& folder, const QString& what, int error) {
                         batch.notWritten << folder + what + " " + QString::number(error);
                     });
    QSignalSpy finished(&engine, &BatchEngine::finished);
    batch.started = engine.start({file});
    batch.ended = batch.started && (!finished.isEmpty() || finished.wait(BatchWaitMs));
    batch.outcomes = engine.outcomes();
    return batch;
}

BatchFile fileOf(const QString& name, qint64 size)
{
    BatchFile file;
    file.name = name;
    file.size = size;
    file.recorded = Date;
    return file;
}
} // namespace

class tst_HostileFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void obstacle_data();
    void obstacle();

private:
    // The batch, bounded: false when it did not end in time.
    bool run(int port, const QStringList& folders, const BatchFile& file, Batch& batch);
    // ManifestSafety's answer for the recording, bounded (false on time-out,
    // with answered false).
    bool safeIn(const QStringList& folders, bool& answered);
    // Every file below out/ with its modification time: where links point.
    QMap<QString, QByteArray> outside() const;

    QTemporaryDir scratch;
    QString base;
    QString out;
};

void tst_HostileFolders::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY(scratch.isValid());
}

void tst_HostileFolders::init()
{
    base = scratch.path() + "/";
    QVERIFY(QDir(base).removeRecursively() && QDir().mkpath(base));
    out = base + "out/";
    // Everything a link points at lies below out/: a plain folder, another
    // folder with a history of its own, the recording's very bytes dated as
    // the camera dates it, the start of its part, and a parts folder holding
    // that part under its name.
    QVERIFY(Fixture::write(out + "plain/hostname", "kelpy\n"));
    QVERIFY(Fixture::write(out + "Other/B.MP4", "second"));
    QVERIFY(Fixture::record(out + "Other"));
    QVERIFY(Fixture::write(out + Card, recording()));
    QVERIFY(dated(out + Card, Date));
    QVERIFY(Fixture::write(out + "part", recording().left(Kept)));
    QVERIFY(Fixture::write(out + "parts/" + PartFile::resumableName(Card, Size, Date),
                           recording().left(Kept)));
}

bool tst_HostileFolders::run(int port, const QStringList& folders, const BatchFile& file,
                             Batch& batch)
{
    return TimeBound::run(
        Bound, [port, folders, file]() { return batchOf(port, folders, file); }, batch);
}

bool tst_HostileFolders::safeIn(const QStringList& folders, bool& answered)
{
    answered = false;
    bool safe = false;
    answered = TimeBound::run(
        Bound, [folders]() { return ManifestSafety(folders).isSafe(Card, Size, Date); }, safe);
    return answered && safe;
}

QMap<QString, QByteArray> tst_HostileFolders::outside() const
{
    QMap<QString, QByteArray> files = Fixture::snapshot(out);
    for (auto it = files.begin(); it != files.end(); ++it) {
        it.value() += QFileInfo(out + it.key()).lastModified().toString(Qt::ISODateWithMs).toUtf8();
    }
    return files;
}

void tst_HostileFolders::obstacle_data()
{
    QTest::addColumn<bool>("inBackup");    // the obstacle is in the backup folder, else the main
    QTest::addColumn<QString>("before");   // "": nothing; "other": a history; "stored": the copy
    QTest::addColumn<QString>("obstacle"); // <place>-fifo, <place>-link, or chain-oversize
    QTest::addColumn<Gets>("gets");        // each GET's Range start, -1 for none
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("verified");       // the outcome's verified folders
    QTest::addColumn<QString>("atObstacle"); // the copy's name in the obstacle's folder, "" none
    QTest::addColumn<QString>("atClean");    // the same in the other folder
    QTest::addColumn<Problem>("problem");    // of the obstacle's history; None: it is readable
    QTest::addColumn<QString>("problemFile");
    QTest::addColumn<bool>("safeBefore");
    QTest::addColumn<bool>("safeAfter");

    const int downloaded = DownloadOutcome::Downloaded;
    const int already = DownloadOutcome::AlreadyDownloaded;
    const int failed = DownloadOutcome::Failed;
    const int none = DownloadOutcome::NoReason;
    const Problem fine = Problem::None;
    for (const bool inBackup : {false, true}) {
        const QString in = inBackup ? " in the backup folder" : " in the download folder";
        const auto row = [&in](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(what + in));
        };
        // The history's place: the copies are stored and read back, the
        // folder goes without a manifest and says why, so nothing there is
        // safe; the other folder's history records its copy.
        row("a FIFO at the chain") << inBackup << "other"
                                   << "chain-fifo" << Gets{-1} << downloaded << none << 3 << Card
                                   << Card << Problem::NotRegular << Chain << false << false;
        row("a link at the chain to another folder's")
            << inBackup << "other"
            << "chain-link" << Gets{-1} << downloaded << none << 3 << Card << Card << Problem::Link
            << Chain << false << false;
        row("a link at a generation to a copy of its very bytes")
            << inBackup << "other"
            << "generation-link" << Gets{-1} << downloaded << none << 3 << Card << Card
            << Problem::Link << "ascmhl/<generation>" << false << false;
        row("a FIFO at a generation")
            << inBackup << "other"
            << "generation-fifo" << Gets{-1} << downloaded << none << 3 << Card << Card
            << Problem::NotRegular << "ascmhl/<generation>" << false << false;
        row("ascmhl a link to a folder outside")
            << inBackup << ""
            << "ascmhl-outside-link" << Gets{-1} << downloaded << none << 3 << Card << Card
            << Problem::Link << "ascmhl" << false << false;
        row("ascmhl a link to another folder's history")
            << inBackup << ""
            << "ascmhl-other-link" << Gets{-1} << downloaded << none << 3 << Card << Card
            << Problem::Link << "ascmhl" << false << false;
        // The other folder of the very batch: it gets its one generation, not
        // a second one through the link.
        row("ascmhl a link to the batch's other folder's history")
            << inBackup << "other"
            << "ascmhl-sibling-link" << Gets{-1} << downloaded << none << 3 << Card << Card
            << Problem::Link << "ascmhl" << false << false;
        row("ascmhl a FIFO") << inBackup << ""
                             << "ascmhl-fifo" << Gets{-1} << downloaded << none << 3 << Card << Card
                             << Problem::NotFolder << "ascmhl" << false << false;
        row("a sparse chain over the bound")
            << inBackup << "other"
            << "chain-oversize" << Gets{-1} << downloaded << none << 3 << Card << Card
            << Problem::TooLarge << Chain << false << false;
        // The recording's own name: taken by whatever stands there, the
        // recording goes beside it and is safe there.
        row("a FIFO at the recording's name") << inBackup << ""
                                              << "name-fifo" << Gets{-1} << downloaded << none << 3
                                              << Beside << Card << fine << "" << false << true;
        row("a link at the recording's name to its very bytes")
            << inBackup << ""
            << "name-link" << Gets{-1} << downloaded << none << 3 << Beside << Card << fine << ""
            << false << true;
        row("a FIFO at the numbered name beside another program's file")
            << inBackup << ""
            << "numbered-fifo" << Gets{-1} << downloaded << none << 3 << Further << Card << fine
            << "" << false << true;
        // A name the history records, its copy since replaced: nothing of
        // it is read back, the recording is fetched for that folder.
        row("a FIFO at a recorded name")
            << inBackup << "stored"
            << "name-fifo" << Gets{-1} << (inBackup ? already : downloaded) << none << 3 << Beside
            << Card << fine << "" << false << true;
        row("a link at a recorded name to its very bytes")
            << inBackup << "stored"
            << "name-link" << Gets{-1} << (inBackup ? already : downloaded) << none << 3 << Beside
            << Card << fine << "" << false << true;
        // The part's name: no part, so it goes and the transfer starts afresh.
        row("a FIFO at the part's name") << inBackup << ""
                                         << "part-fifo" << Gets{-1} << downloaded << none << 3
                                         << Card << Card << fine << "" << false << true;
        row("a link at the part's name to the part's bytes")
            << inBackup << ""
            << "part-link" << Gets{-1} << downloaded << none << 3 << Card << Card << fine << ""
            << false << true;
        // The folder itself, or its parts' folder: that folder takes no copy.
        // Without the main one nothing is fetched; without the backup the
        // main copy stands alone and the file fails.
        if (!inBackup) {
            row("the folder itself a FIFO") << inBackup << ""
                                            << "folder-fifo" << Gets{} << failed
                                            << int(DownloadOutcome::FolderNotWritable) << 0 << ""
                                            << "" << Problem::CannotRead << "" << false << false;
            row(".partial a FIFO") << inBackup << ""
                                   << "partial-fifo" << Gets{} << failed
                                   << int(DownloadOutcome::PartsFolderIsFile) << 0 << ""
                                   << "" << fine << "" << false << false;
            row(".partial a link to a folder holding the part")
                << inBackup << ""
                << "partial-link" << Gets{} << failed << int(DownloadOutcome::PartsFolderIsLink)
                << 0 << ""
                << "" << fine << "" << false << false;
        } else {
            row("the folder itself a FIFO")
                << inBackup << ""
                << "folder-fifo" << Gets{-1} << failed << int(DownloadOutcome::BackupNotWritable)
                << 1 << "" << Card << Problem::CannotRead << "" << false << false;
            row(".partial a FIFO")
                << inBackup << ""
                << "partial-fifo" << Gets{-1} << failed << int(DownloadOutcome::BackupNotWritable)
                << 1 << "" << Card << fine << "" << false << false;
            row(".partial a link to a folder holding the part")
                << inBackup << ""
                << "partial-link" << Gets{-1} << failed << int(DownloadOutcome::BackupNotWritable)
                << 1 << "" << Card << fine << "" << false << false;
        }
    }
}

// Each row: the batch ends within the bound, with the GETs, the outcome and
// the manifest signals said; every stored file is the camera's recording
// byte for byte; no FIFO is opened, no link followed and nothing it points
// at changes; and the copy counts as safe only where it is recorded.
void tst_HostileFolders::obstacle()
{
    QFETCH(bool, inBackup);
    QFETCH(QString, before);
    QFETCH(QString, obstacle);
    QFETCH(Gets, gets);
    QFETCH(int, result);
    QFETCH(int, reason);
    QFETCH(int, verified);
    QFETCH(QString, atObstacle);
    QFETCH(QString, atClean);
    QFETCH(Problem, problem);
    QFETCH(QString, problemFile);
    QFETCH(bool, safeBefore);
    QFETCH(bool, safeAfter);

    const QString main = base + "Dive/";
    const QString backup = base + "Backup/";
    // A backup folder is there before the batch: none is ever made.
    QVERIFY(QDir().mkpath(main) && QDir().mkpath(backup));
    const QStringList folders{main, backup};
    const QString folder = inBackup ? backup : main;
    const QString clean = inBackup ? main : backup;

    ScriptedHttpPeer camera;
    QVERIFY(camera.listening());
    camera.setRequestResponder([](const QByteArray& target, const QByteArray&) {
        QByteArray body;
        if (target.endsWith(FilePath + Card.toUtf8())) {
            body = recording();
        } else if (target.endsWith(FilePath + OtherCard.toUtf8())) {
            body = otherRecording();
        } else {
            return S::reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
        return S::reply("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\n\r\n" + body);
    });

    if (!before.isEmpty()) {
        const bool stored = before == "stored";
        Batch first;
        QVERIFY2(run(camera.port(), folders,
                     stored ? fileOf(Card, Size) : fileOf(OtherCard, OtherSize), first),
                 "the first batch did not end");
        QVERIFY(first.ended);
        QCOMPARE(first.outcomes.at(0).result, int(DownloadOutcome::Downloaded));
        QCOMPARE(first.outcomes.at(0).verifiedFolders, 3);
    }
    const int generationsBefore = ManifestHistory::read(clean).generations().size();

    // The obstacle.
    const QString partPath =
        folder + PartFile::FolderName + "/" + PartFile::resumableName(Card, Size, Date);
    const QString ascmhl = folder + ManifestHistory::FolderName;
    QString at;
    QString pointsAt;
    if (obstacle.startsWith("chain-")) {
        at = folder + Chain;
        pointsAt = out + "Other/" + Chain;
    } else if (obstacle.startsWith("generation-")) {
        const ManifestHistory history = ManifestHistory::read(folder);
        QCOMPARE(history.state(), ManifestHistory::State::Readable);
        const QString generation = history.generations().first().fileName;
        at = ascmhl + "/" + generation;
        problemFile.replace("<generation>", generation);
        // The very bytes the chain names, beside the folder.
        pointsAt = out + "copy.mhl";
        QVERIFY(Fixture::write(pointsAt, Fixture::read(at)));
    } else if (obstacle == "folder-fifo") {
        at = folder.chopped(1);
    } else if (obstacle == "numbered-fifo") {
        QVERIFY(Fixture::write(folder + Card, Someone));
        at = folder + Beside;
    } else if (obstacle.startsWith("ascmhl-")) {
        at = ascmhl;
        pointsAt = obstacle == "ascmhl-outside-link" ? out + "plain"
                   : obstacle == "ascmhl-other-link" ? out + "Other/ascmhl"
                                                     : clean + ManifestHistory::FolderName;
    } else if (obstacle.startsWith("name-")) {
        at = folder + Card;
        pointsAt = out + Card;
    } else if (obstacle.startsWith("part-")) {
        QVERIFY(QDir().mkpath(folder + PartFile::FolderName));
        at = partPath;
        pointsAt = out + "part";
    } else if (obstacle.startsWith("partial-")) {
        at = folder + PartFile::FolderName;
        pointsAt = out + "parts";
    }
    QVERIFY2(!at.isEmpty(), qPrintable("no such obstacle: " + obstacle));
    QVERIFY(removeAny(at));
    const bool fifo = obstacle.endsWith("-fifo");
    const bool link = obstacle.endsWith("-link");
    if (!link) {
        pointsAt.clear();
    }
    if (fifo) {
        QVERIFY(makeFifo(at));
    } else if (link) {
        QVERIFY(kindOf(pointsAt) != 0);
        QVERIFY(QFile::link(pointsAt, at));
    } else {
        QCOMPARE(obstacle, QString("chain-oversize"));
        QVERIFY(sparse(at, ManifestHistory::MaxFileSize + 1));
    }
    struct stat placed;
    QCOMPARE(::lstat(encoded(at).constData(), &placed), 0);
    OpenWatch watch(at);
    QVERIFY2(!fifo || watch.watching(), "the FIFO cannot be watched");
    const QMap<QString, QByteArray> outsideBefore = outside();

    bool answered = false;
    QVERIFY2(safeIn(folders, answered) == safeBefore,
             safeBefore ? "the recording is not safe before the batch"
                        : "a recording counts as safe where an obstacle stands for its copy");
    QVERIFY2(answered, "the safety question waits on the folder");

    camera.clear();
    Batch batch;
    QVERIFY2(run(camera.port(), folders, fileOf(Card, Size), batch),
             "the batch waits on what stands in the folder");
    QVERIFY2(batch.started && batch.ended, "the batch did not end");

    // Nothing opened, followed or rewritten.
    QVERIFY2(!fifo || !watch.opened(), "a FIFO was opened");
    QVERIFY2(outside() == outsideBefore, "something was written where a link points");
    if (obstacle.startsWith("part-")) {
        // No part: it went, and the copy was made from a fresh one.
        QVERIFY2(kindOf(partPath) == 0, "a part stays after its copy was stored");
    } else {
        struct stat now;
        QVERIFY2(::lstat(encoded(at).constData(), &now) == 0 &&
                     (now.st_mode & S_IFMT) == (placed.st_mode & S_IFMT) &&
                     now.st_ino == placed.st_ino && now.st_size == placed.st_size &&
                     now.st_mtim.tv_sec == placed.st_mtim.tv_sec &&
                     now.st_mtim.tv_nsec == placed.st_mtim.tv_nsec,
                 "what stood in the folder was changed");
        if (link) {
            QCOMPARE(linkTarget(at), encoded(pointsAt));
        }
    }

    QList<qint64> ranges;
    for (const QByteArray& request : camera.requests()) {
        QVERIFY2(request.contains(FilePath + Card.toUtf8()), request.constData());
        ranges << rangeOf(request);
    }
    QCOMPARE(ranges, gets);

    QCOMPARE(batch.outcomes.size(), 1);
    const BatchOutcome outcome = batch.outcomes.at(0);
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.reason, reason);
    QCOMPARE(outcome.verifiedFolders, verified);
    const QString mainName = inBackup ? atClean : atObstacle;
    if (!mainName.isEmpty()) {
        QCOMPARE(outcome.localName, mainName);
    }
    if (!gets.isEmpty()) {
        QCOMPARE(outcome.hash, hashOf(recording()));
    }

    // Where the recording is stored, it is the camera's byte for byte;
    // where it is not, nothing has its name.
    for (const bool obstacles : {true, false}) {
        const QString& where = obstacles ? folder : clean;
        const QString& name = obstacles ? atObstacle : atClean;
        if (!name.isEmpty()) {
            QVERIFY2(contentOf(where + name) == recording(),
                     qPrintable(where + name + " is not the camera's recording byte for byte"));
        } else {
            QVERIFY2(kindOf(where + Beside) == 0 && (where == folder || kindOf(where + Card) == 0),
                     qPrintable(where + " holds a copy though it took none"));
        }
    }
    if (obstacle == "numbered-fifo") {
        QVERIFY2(contentOf(folder + Card) == Someone, "another program's file was changed");
    } else if (atObstacle.isEmpty()) {
        QVERIFY2(kindOf(folder + Card) == 0, "a copy has the recording's name in that folder");
    }

    // What the engine said of the folders' manifests.
    QVERIFY2(batch.notWritten.isEmpty(), qPrintable(batch.notWritten.join("; ")));
    if (problem == Problem::None) {
        QVERIFY2(batch.unreadableFolders.isEmpty(),
                 qPrintable("a readable history was said not to be: " +
                            batch.unreadableFolders.join("; ")));
    } else {
        QCOMPARE(batch.unreadableFolders, QStringList{folder});
        const ManifestHistory& history = batch.unreadable.at(0);
        QCOMPARE(history.state(), ManifestHistory::State::Unreadable);
        QCOMPARE(history.problem(), problem);
        QCOMPARE(history.problemFile(), problemFile);
        const QString said = ManifestWords::batchWithout(folder, history);
        QVERIFY2(said.contains(problemFile), qPrintable(said));
    }

    // The other folder gets its one generation for its copy, none through a
    // link from this one.
    const ManifestHistory cleanHistory = ManifestHistory::read(clean);
    QCOMPARE(cleanHistory.state(), atClean.isEmpty() && generationsBefore == 0
                                       ? ManifestHistory::State::None
                                       : ManifestHistory::State::Readable);
    QCOMPARE(cleanHistory.generations().size(), generationsBefore + (atClean.isEmpty() ? 0 : 1));

    // Safe only where every folder records its copy.
    QVERIFY2(safeIn(folders, answered) == safeAfter,
             safeAfter ? "the recording is not safe after the batch"
                       : "a copy no history records counts as safe");
    QVERIFY2(answered, "the safety question waits on the folder");
    QVERIFY2(safeIn({clean}, answered) == !atClean.isEmpty(),
             atClean.isEmpty() ? "a folder that took no copy counts as holding a safe one"
                               : "the other folder's copy is not safe there");
    QVERIFY2(safeIn({folder}, answered) == (problem == Problem::None && !atObstacle.isEmpty()),
             "the obstacle's folder counts wrongly as holding a safe copy or not");
}

QTEST_GUILESS_MAIN(tst_HostileFolders)
#include "tst_hostilefolders.moc"
