/*
 * Builds small folder trees under a temporary root and checks when a recording of the card counts
 * as already held by an earlier offload. Each data row is a list of text steps that run() turns
 * into stored files, histories and links. One table then puts the question to ManifestSafety
 * directly, the other runs a BatchEngine against a scripted camera and looks at what was requested
 * and written. The last test counts how many histories DiveIndex reads. The temporary root is new
 * for every row and DiveIndex is told to forget before it, so no row sees what another left.
 */
#include "BatchEngine.h"
#include "BatchWords.h"
#include "CopyFolders.h"
#include "DiveIndex.h"
#include "ManifestFixture.h"
#include "ManifestHistory.h"
#include "ManifestSafety.h"
#include "PlentyOfRoom.h"
#include "ScriptedBody.h"
#include "ScriptedHttpPeer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// What the folders of earlier offloads beneath the download and backup
// folders hold safe: counted safe, and not fetched again.
class tst_DiveIndex : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs no test function when this one fails, so nothing is written outside the
    // isolated environment.
    void initTestCase();
    void init();
    void beneath_data();
    void beneath();
    void batch_data();
    void batch();
    void unchangedTreeIsNotReadAgain();

private:
    QString pathOf(const QString& relative) const;
    // Steps: "store:FOLDER" (the camera's F0 stored and recorded there, as a
    // batch leaves it), "other:FOLDER" (another recording under F0's name:
    // a byte longer), "break:FOLDER" (stored, then a chain no reader takes),
    // "link:FOLDER=TARGET" (a link to another folder); folders relative to
    // the temporary root.
    bool run(const QString& step);

    // Held by pointer so that init() can replace it for each row; letting go of the old one
    // deletes its tree from the disk.
    std::unique_ptr<QTemporaryDir> root;
};

namespace {
// An upper bound, not a delay: the wait ends as soon as the signal arrives.
constexpr int BatchWaitMs = 20000;
const char Card[] = "F0.MP4";
// Both the modification time of the stored copies and the date the camera's file is given, so the
// two match unless a row shifts one. Whole seconds, so the file system's rounding cannot part
// them.
const QDateTime CameraDate = QDateTime::fromSecsSinceEpoch(Q_INT64_C(1797498901));

QByteArray body()
{
    return ScriptedBody::pattern(3000);
}

// A complete reply with the exact length of the body; the peer can send it as it stands.
QByteArray ok(const QByteArray& bytes)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bytes.size()) +
           "\r\nConnection: close\r\n\r\n" + bytes;
}

// The defaults describe exactly what a "store" step leaves on the disk: the same name, 3000 bytes
// and the camera's date.
BatchFile cardFile(qint64 size = body().size(), const QDateTime& date = CameraDate)
{
    BatchFile file;
    file.name = Card;
    file.size = size;
    file.recorded = date;
    return file;
}
} // namespace

void tst_DiveIndex::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

// Qt Test calls this before every data row, not just once for each test function.
void tst_DiveIndex::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY2(root->isValid(), "no temporary folder");
    QVERIFY(QDir(root->path()).mkpath("main"));
    QVERIFY(QDir(root->path()).mkpath("backup"));
    // What the index keeps outlives a single object, so without this the counts of histories read
    // would depend on the tests run before.
    DiveIndex::forget();
}

// Ends in a slash, so callers append a file name directly; where a path must have none, the slash
// is chopped off.
QString tst_DiveIndex::pathOf(const QString& relative) const
{
    return root->path() + "/" + relative + "/";
}

// Only the first colon separates the word from its argument. Every kind of step except "link"
// stores a file and records it first; "break" then spoils the history, and an unknown word fails
// at the end.
bool tst_DiveIndex::run(const QString& step)
{
    const QString what = step.section(':', 0, 0);
    const QString argument = step.section(':', 1);
    if (what == "link") {
        // For "link:main/D1=elsewhere" the link is made at main/D1 and points to elsewhere. The
        // link's own path loses its trailing slash, since it has to name an entry and not a
        // folder's inside.
        const QString at = pathOf(argument.section('=', 0, 0));
        return QFile::link(pathOf(argument.section('=', 1)), at.chopped(1));
    }
    const QString folder = pathOf(argument);
    if (!QDir().mkpath(folder)) {
        return false;
    }
    QFile file(folder + Card);
    // One byte more: 3001 instead of 3000, so the recorded size no longer fits the card's file
    // although name and date do.
    const QByteArray bytes = what == "other" ? body() + "k" : body();
    // The flush comes before the date is set: bytes still buffered would be written on closing and
    // move the modification time to now.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.setFileTime(CameraDate, QFileDevice::FileModificationTime)) {
        return false;
    }
    file.close();
    // Recorded only after the file is closed, with its final bytes and date in place.
    if (!ManifestFixture::record(folder, {Card})) {
        return false;
    }
    // The copy itself stays whole; only the chain is overwritten with a start tag that never
    // closes, so the history cannot be read.
    if (what == "break") {
        return TestEnvironment::writeFile(folder + ManifestHistory::FolderName + "/" +
                                              ManifestHistory::ChainName,
                                          "<ascmhldirectory");
    }
    return what == "store" || what == "other";
}

void tst_DiveIndex::beneath_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("laterSeconds");    // the camera's date, later by this
    QTest::addColumn<QString>("safeIn");         // empty: not safe
    QTest::addColumn<QStringList>("unreadable"); // beneath the download folder

    const qint64 size = body().size();
    const QStringList yesterday{"store:main/2026-12-18_DIVE01", "store:backup/2026-12-18_DIVE01"};
    QTest::newRow("safe in yesterday's folder")
        << yesterday << size << qint64(0) << "2026-12-18_DIVE01" << QStringList();
    // 3001 is asked for where 3000 is recorded.
    QTest::newRow("another size under the name")
        << yesterday << size + 1 << qint64(0) << QString() << QStringList();
    QTest::newRow("another camera date under the name")
        << yesterday << size << qint64(7) << QString() << QStringList();
    QTest::newRow("another recording there under the name")
        << QStringList{"other:main/D1", "other:backup/D1"} << size << qint64(0) << QString()
        << QStringList();
    // Every root has to hold the recording; one copy under the download folder does not count.
    QTest::newRow("under the download folder alone")
        << QStringList{"store:main/D1"} << size << qint64(0) << QString() << QStringList();
    // The two copies need not lie in folders of the same name. The answer names the one under the
    // first root, D1 and not B7.
    QTest::newRow("under each, in folders of other names")
        << QStringList{"store:main/D1", "store:backup/B7"} << size << qint64(0) << "D1"
        << QStringList();
    QTest::newRow("nested: a folder per year")
        << QStringList{"store:main/2026/12-18_DIVE01", "store:backup/2026/12-18_DIVE01"} << size
        << qint64(0) << "2026/12-18_DIVE01" << QStringList();
    // The broken D1 is reported but does not hide the good copy in D2.
    QTest::newRow("an unreadable history beside a readable one")
        << QStringList{"break:main/D1", "store:main/D2", "store:backup/D2"} << size << qint64(0)
        << "D2" << QStringList{"D1"};
    // The bytes in main/D1 are right, but without a readable history they prove nothing.
    QTest::newRow("only in an unreadable history")
        << QStringList{"break:main/D1", "store:backup/D1"} << size << qint64(0) << QString()
        << QStringList{"D1"};
    // Followed, the link would make main/D1 look like a dive holding the recording, and with
    // backup/D1 it would count as safe.
    QTest::newRow("a link inside the tree is not followed")
        << QStringList{"store:elsewhere", "store:backup/D1", "link:main/D1=elsewhere"} << size
        << qint64(0) << QString() << QStringList();
    QTest::newRow("a hidden folder (a trash) holds no dive")
        << QStringList{"store:main/.Trash/D1", "store:backup/D1"} << size << qint64(0) << QString()
        << QStringList();
    // Five levels below the download folder. The backup copy is within reach, so the depth alone
    // decides the row.
    QTest::newRow("deeper than the walk goes")
        << QStringList{"store:main/a/b/c/d/e", "store:backup/D1"} << size << qint64(0) << QString()
        << QStringList();
}

// The same rule as the questions ask it (ManifestSafety, which the Format
// and Delete All questions and the safe marks count by).
void tst_DiveIndex::beneath()
{
    QFETCH(QStringList, steps);
    QFETCH(qint64, size);
    QFETCH(qint64, laterSeconds);
    QFETCH(QString, safeIn);
    QFETCH(QStringList, unreadable);

    for (const QString& step : steps) {
        QVERIFY2(run(step), qPrintable("step failed: " + step));
    }
    const QDateTime date = CameraDate.addSecs(laterSeconds);
    // The download folder comes first: safeIn() answers relative to it, and indexOf(0) below is
    // its index.
    const ManifestSafety safety({pathOf("main"), pathOf("backup")});
    QCOMPARE(safety.safeIn(Card, size, date), safeIn);
    // safeIn(), isSafe() and stateOf() have to agree on every row, or a question would count a
    // recording that another place calls missing.
    QVERIFY2(safety.isSafe(Card, size, date) == !safeIn.isEmpty(),
             "the questions' count differs from where it is said safe");
    QCOMPARE(safety.stateOf(Card, size, date) == ManifestSafety::State::Safe, !safeIn.isEmpty());
    QStringList bad;
    for (const DiveIndex::Unreadable& folder : safety.indexOf(0).unreadable()) {
        bad << folder.folder;
        QVERIFY2(folder.history.state() == ManifestHistory::State::Unreadable,
                 "an unreadable folder's history says no problem");
    }
    QCOMPARE(bad, unreadable);
}

void tst_DiveIndex::batch_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("withBackup");
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<QString>("safeIn");
    // Counts signals, so a broken history must be reported once for a batch and not once for each
    // look.
    QTest::addColumn<int>("unreadable"); // historyUnreadable reports

    QTest::newRow("safe in yesterday's folder")
        << QStringList{"store:main/2026-12-18_DIVE01", "store:backup/2026-12-18_DIVE01"} << true
        << false << "2026-12-18_DIVE01" << 0;
    QTest::newRow("another recording under the name")
        << QStringList{"other:main/D1", "other:backup/D1"} << true << true << QString() << 0;
    QTest::newRow("an unreadable history in one dive folder")
        << QStringList{"break:main/D1", "store:main/D2"} << false << false << "D2" << 1;
    QTest::newRow("safe under the download folder, not the backup")
        << QStringList{"store:main/D1"} << true << true << QString() << 0;
    QTest::newRow("a link inside the tree")
        << QStringList{"store:elsewhere", "link:main/D1=elsewhere"} << false << true << QString()
        << 0;
}

// The batch leaves out what an earlier offload holds safe under every root:
// no request for it, and its outcome says where it is.
void tst_DiveIndex::batch()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, withBackup);
    QFETCH(bool, fetched);
    QFETCH(QString, safeIn);
    QFETCH(int, unreadable);

    for (const QString& step : steps) {
        QVERIFY2(run(step), qPrintable("step failed: " + step));
    }
    ScriptedHttpPeer camera;
    // The peer would serve the recording to any request, so whether one is made is left to the
    // engine alone.
    camera.setResponder([](const QByteArray&) { return ScriptedHttpPeer::reply(ok(body())); });
    BatchEngine engine("127.0.0.1", camera.port(), QStringList{pathOf("main")});
    engine.setCopyFolders(
        CopyFolders(pathOf("main"), withBackup ? QStringList{pathOf("backup")} : QStringList()));
    engine.setFreeSpace(PlentyOfRoom::look());
    // The spies are in place before start(), since a spy records only what is emitted after it is
    // made.
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QSignalSpy done(&engine, &BatchEngine::fileDone);
    QSignalSpy bad(&engine, &BatchEngine::historyUnreadable);
    QVERIFY(engine.start({cardFile()}));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    // A recording that is left out is still reported done, so progress over a batch adds up.
    QCOMPARE(done.size(), 1);
    QCOMPARE(!camera.targets().isEmpty(), fetched);
    const BatchOutcome outcome = engine.outcomes().first();
    QCOMPARE(outcome.safeIn, safeIn);
    QVERIFY2(outcome.stored(), "the recording is not on the disk by its outcome");
    QCOMPARE(bad.size(), unreadable);
    if (unreadable > 0) {
        // The signal carries the whole path, without a trailing slash, where the index gives just
        // "D1".
        QCOMPARE(bad.first().at(0).toString(), pathOf("main") + "D1");
    }
    const QString summary = BatchWords::summary(engine.outcomes(), false);
    QVERIFY2(safeIn.isEmpty() || summary.contains("1 already safe in " + safeIn),
             qPrintable(summary));
    // Fetched: into today's folder under each root, so that it is a whole
    // offload of its own; left out: nothing written there.
    for (const QString& today : withBackup ? QStringList{"main", "backup"} : QStringList{"main"}) {
        QCOMPARE(QFile::exists(pathOf(today) + Card), fetched);
    }
    if (fetched) {
        // For a copy in the root itself the answer is the root's full path, not a relative one. It
        // also comes before main/D1, which in one row holds the same recording.
        QVERIFY2(ManifestSafety({pathOf("main")}).safeIn(Card, body().size(), CameraDate) ==
                     pathOf("main"),
                 "the fetched copy is not safe in today's folder");
    }
}

// A second look at a tree whose histories have not changed reads none of
// them again; a new generation in one dive folder is read, and only that.
void tst_DiveIndex::unchangedTreeIsNotReadAgain()
{
    // The counter is a running total, so each look is measured as a difference: two reads at
    // first, none for the unchanged tree, one after D1 has changed.
    QVERIFY(run("store:main/D1"));
    QVERIFY(run("store:main/D2"));
    const qint64 before = DiveIndex::historiesRead();
    QVERIFY(!DiveIndex::of(pathOf("main")).safeIn(Card, body().size(), CameraDate).isEmpty());
    QCOMPARE(DiveIndex::historiesRead() - before, qint64(2));

    const qint64 first = DiveIndex::historiesRead();
    const DiveIndex again = DiveIndex::of(pathOf("main"));
    QCOMPARE(DiveIndex::historiesRead() - first, qint64(0));
    // Both folders hold the recording and D1 is named, which lets the answer move to D2 below once
    // D1 drops out.
    QCOMPARE(again.safeIn(Card, body().size(), CameraDate), QString("D1"));

    // A newer generation in D1 (its copy changed, and recorded anew): read
    // again, and D1 no longer holds the recording.
    QFile file(pathOf("main/D1") + Card);
    // D1's copy grows from 3000 to 3001 bytes, so its new record no longer fits the size asked
    // for.
    QVERIFY(file.open(QIODevice::Append) && file.write("k") == 1);
    file.close();
    QVERIFY(ManifestFixture::record(pathOf("main/D1"), {Card}));
    const qint64 second = DiveIndex::historiesRead();
    const DiveIndex changed = DiveIndex::of(pathOf("main"));
    QCOMPARE(DiveIndex::historiesRead() - second, qint64(1));
    QCOMPARE(changed.safeIn(Card, body().size(), CameraDate), QString("D2"));
}

QTEST_GUILESS_MAIN(tst_DiveIndex)
#include "tst_diveindex.moc"
