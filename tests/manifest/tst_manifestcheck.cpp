/*
 * Puts a file in a scratch folder, records its size and XXH64 in a manifest, swaps or alters what
 * stands under that name, and then checks the folder against the manifest. Two table-driven tests
 * share this path: ManifestFolder writes the entry, ManifestHistory reads it back, and
 * ManifestCheck compares it with the disk. Recording has to come before the change, or the entry
 * would describe the changed file. A third test lays down generations made by the fixture instead,
 * to see which entry of a path is used and in which hash format. Each run starts from an emptied
 * folder.
 */
#include "C4Id.h"
#include "ManifestCheck.h"
#include "ManifestFixture.h"
#include "ManifestFolder.h"
#include "ManifestWords.h"
#include "TestEnvironment.h"
#include "TimeBound.h"
#include "Xxh64.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Result = ManifestCheck::Result;
namespace Fixture = ManifestFixture;

// QTest keeps table cells as QVariant, so Result has to be a known metatype before it can be a
// column and be fetched again.
Q_DECLARE_METATYPE(ManifestCheck::Result)

namespace {
// Far longer than a check of one small file takes.
constexpr std::chrono::milliseconds Bound(5000);

// The bytes depend only on size and seed, so a test can make them again and compare. With seed 6
// they start 6, 37, 68; at index 9 the sum is 285, which the mask brings down to 29. As 31 is odd,
// the pattern repeats after 256 bytes, and it is never a run of equal bytes.
QByteArray content(int size, int seed)
{
    // Leaving the bytes unset is fine here because the loop writes every one of them before they
    // are read.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 31 + seed) & 0xFF);
    }
    return bytes;
}

// Both the recorded hash and the expected one come from here, so a row compares like with like, in
// the text form that the manifest takes.
QString hexOf(const QByteArray& bytes)
{
    return QString::fromStdString(
        Xxh64::hex(Xxh64::of(bytes.constData(), std::size_t(bytes.size()))));
}
} // namespace

// A file read again against its last entry: each way it can have changed
// since is told apart, and only the unchanged one is ok.
class tst_ManifestCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;
    // Ends in a slash, so a recorded name can be appended to it directly.
    QString folder;

private slots:
    // Runs once before the tests; if it fails, QTest runs none of them.
    void initTestCase() { QVERIFY2(TestEnvironment::isIsolated(), "run under tests/isolate.sh"); }

    // QTest calls this before each data row too, so a link, FIFO or manifest left by one row can't
    // reach the next. The scratch directory itself is shared by the whole run.
    void init()
    {
        folder = scratch.path() + "/DCIM/";
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
    }

    void changes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<Result>("result");
        QTest::newRow("unchanged") << "none" << Result::Ok;
        QTest::newRow("one byte changed") << "flip" << Result::HashDiffers;
        QTest::newRow("one byte short") << "truncate" << Result::SizeDiffers;
        QTest::newRow("replaced by as many zero bytes") << "zeros" << Result::HashDiffers;
        QTest::newRow("removed") << "remove" << Result::Missing;
        // The path can't be followed through a plain file, so the entry counts as missing, just as
        // if the file had been deleted.
        QTest::newRow("its folder now a file") << "folder-file" << Result::Missing;
        QTest::newRow("a folder in its place") << "folder" << Result::NotRegular;
    }

    void changes()
    {
        QFETCH(QString, change);
        QFETCH(Result, result);
        const QString name = "clips/F0006.MP4";
        // 70001 bytes leave index 40000 well inside the file, so the flipped byte is found only if
        // reading goes on past the beginning.
        const QByteArray bytes = content(70001, 6);
        QVERIFY(Fixture::write(folder + name, bytes));
        ManifestFolder manifest = ManifestFolder::open(folder);
        QVERIFY(manifest.record(name, bytes.size(), QDateTime(), hexOf(bytes),
                                ManifestRecord::Action::Original, QDateTime::currentDateTime()));
        QVERIFY(manifest.commit());

        // Flip and zeros keep the length at 70001, so the size agrees and only the hash can tell.
        // Truncate leaves 70000 bytes, which the size alone gives away.
        QByteArray changed = bytes;
        if (change == "flip") {
            changed[40000] = char(changed.at(40000) ^ 0x01);
        } else if (change == "truncate") {
            changed.chop(1);
        } else if (change == "zeros") {
            changed.fill('\0');
        }
        if (change == "remove") {
            QVERIFY(QFile::remove(folder + name));
        } else if (change == "folder-file") {
            QVERIFY(QDir(folder + "clips").removeRecursively());
            QVERIFY(Fixture::write(folder + "clips", "x"));
        } else if (change == "folder") {
            QVERIFY(QFile::remove(folder + name));
            QVERIFY(QDir().mkpath(folder + name));
        } else {
            // The unchanged row comes through here as well and writes the same bytes again, so a
            // rewritten file with equal content must still be ok.
            QVERIFY(Fixture::write(folder + name, changed));
        }

        const ManifestHistory history = ManifestHistory::read(folder);
        const QVector<ManifestCheck> checks = ManifestCheck::all(folder, history);
        QCOMPARE(checks.size(), 1);
        const ManifestCheck& check = checks.first();
        QCOMPARE(check.recorded.path, name);
        QCOMPARE(check.result, result);
        QCOMPARE(check.ok(), result == Result::Ok);
        // A hash is looked at just for the two results that need the content read. It must be that
        // of the bytes now on disk, not the recorded one repeated.
        if (result == Result::HashDiffers || result == Result::Ok) {
            QCOMPARE(check.xxh64, hexOf(changed));
        }
        if (result == Result::SizeDiffers) {
            QCOMPARE(check.size, qint64(bytes.size() - 1));
        }
    }

    // What stands under a recorded name is never waited on nor followed:
    // each row would read as ok (or hang) if it were. lnk/F0006.MP4 with lnk
    // a link to a folder outside that holds the very bytes recorded.
    void obstacles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<Result>("result");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("line");
        QTest::newRow("a FIFO") << "F0006.MP4"
                                << "fifo" << Result::NotRegular << QString()
                                << "F0006.MP4: not a regular file";
        QTest::newRow("a link to the same bytes outside")
            << "F0006.MP4"
            << "link" << Result::Link << QString() << "F0006.MP4: a link";
        QTest::newRow("its folder a link outside") << "lnk/F0006.MP4"
                                                   << "folder-link" << Result::Link << "lnk"
                                                   << "lnk/F0006.MP4: lnk is a link";
        // Opened, the FIFO outside would hold the check forever.
        QTest::newRow("its folder a link to a FIFO's folder")
            << "lnk/F0006.MP4"
            << "folder-link-fifo" << Result::Link << "lnk"
            << "lnk/F0006.MP4: lnk is a link";
        QTest::newRow("its folder a FIFO")
            << "lnk/F0006.MP4"
            << "folder-fifo" << Result::Missing << QString() << "lnk/F0006.MP4: missing";
    }

    void obstacles()
    {
        QFETCH(QString, name);
        QFETCH(QString, obstacle);
        QFETCH(Result, result);
        QFETCH(QString, where);
        QFETCH(QString, line);
        const QByteArray bytes = content(5003, 9);
        QVERIFY(Fixture::write(folder + name, bytes));
        ManifestFolder manifest = ManifestFolder::open(folder);
        QVERIFY(manifest.record(name, bytes.size(), QDateTime(), hexOf(bytes),
                                ManifestRecord::Action::Original, QDateTime::currentDateTime()));
        QVERIFY(manifest.commit());
        // A sibling of the checked folder, so links to it lead outside. init() doesn't clear it,
        // which is why it is emptied here for each row.
        const QString elsewhere = scratch.path() + "/elsewhere/";
        QDir(elsewhere).removeRecursively();
        QVERIFY(QDir().mkpath(elsewhere));
        const QByteArray fifo = QFile::encodeName(folder + name);
        if (obstacle == "fifo") {
            QVERIFY(QFile::remove(folder + name));
            QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        } else if (obstacle == "link") {
            // The file is moved, not copied: the link then leads to the very bytes recorded, and a
            // check that followed it would find size and hash in order.
            QVERIFY(QFile::rename(folder + name, elsewhere + name));
            QVERIFY(QFile::link(elsewhere + name, folder + name));
        } else if (obstacle.startsWith("folder-link")) {
            // The file keeps its last name when moved, so lnk/F0006.MP4 still resolves once lnk is
            // a link to the other folder.
            QVERIFY(QFile::rename(folder + "lnk/F0006.MP4", elsewhere + "F0006.MP4"));
            QVERIFY(QDir(folder + "lnk").removeRecursively());
            if (obstacle == "folder-link-fifo") {
                QVERIFY(QFile::remove(elsewhere + "F0006.MP4"));
                const QByteArray outside = QFile::encodeName(elsewhere + "F0006.MP4");
                QCOMPARE(::mkfifo(outside.constData(), 0600), 0);
            }
            QVERIFY(QFile::link(elsewhere, folder + "lnk"));
        } else if (obstacle == "folder-fifo") {
            QVERIFY(QDir(folder + "lnk").removeRecursively());
            const QByteArray path = QFile::encodeName(folder + "lnk");
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        }
        // The obstacles don't touch the manifest's own folder, so the history must still read
        // normally; otherwise the results below would say nothing about the file.
        const ManifestHistory history = ManifestHistory::read(folder);
        QCOMPARE(history.state(), ManifestHistory::State::Readable);

        QVector<ManifestCheck> checks;
        // Naming the member in the lambda would capture this. With a local copy the lambda owns
        // both of its inputs.
        const QString at = folder;
        // A check that opened a FIFO with no writer would block, so it runs under a time limit and
        // a hang becomes a failed row with a message.
        QVERIFY2(TimeBound::run(
                     Bound, [at, history]() { return ManifestCheck::all(at, history); }, checks),
                 "the check waits on what stands under the recorded name");
        QCOMPARE(checks.size(), 1);
        const ManifestCheck& check = checks.first();
        QCOMPARE(check.result, result);
        QVERIFY2(!check.ok(), "nothing but the recorded file itself is ok");
        QCOMPARE(check.where, where);
        // No size is reported in these rows, not even for the link whose target has all 5003
        // bytes.
        QCOMPARE(check.size, qint64(-1));
        QCOMPARE(ManifestWords::checkLine(check), line);
        QVERIFY2(ManifestWords::checkSummary(checks).contains("1 "),
                 qPrintable(ManifestWords::checkSummary(checks)));
    }

    // Another tool's entries: the last of each path counts, and one that holds
    // only another tool's MD5 is checked in MD5 (the fixture's is not the
    // file's: it differs, never taken as ok).
    void lastEntryOfEachPath()
    {
        const QByteArray a = content(100, 1);
        const QByteArray b = content(200, 2);
        QVERIFY(Fixture::write(folder + "A.MP4", a));
        QVERIFY(Fixture::write(folder + "B.MP4", b));
        // The first generation gives A.MP4 a hash of 0, which is wrong for its content, and gives
        // B.MP4 no XXH64 at all.
        QVERIFY(Fixture::write(folder + "ascmhl/0001_DCIM_2025-01-01_000000Z.mhl",
                               Fixture::otherGeneration({"A.MP4|100|0", "B.MP4|200"})));
        // Only A.MP4 is named again, now with its true hash. B.MP4 has to be found through the
        // older generation.
        QVERIFY(Fixture::write(folder + "ascmhl/0002_DCIM_2025-01-02_000000Z.mhl",
                               Fixture::otherGeneration({"A.MP4|100|" + hexOf(a)})));
        QVERIFY(Fixture::write(folder + "ascmhl/ascmhl_chain.xml",
                               Fixture::chain({{1, "0001_DCIM_2025-01-01_000000Z.mhl"},
                                               {2, "0002_DCIM_2025-01-02_000000Z.mhl"}},
                                              folder)));
        const ManifestHistory history = ManifestHistory::read(folder);
        QCOMPARE(history.state(), ManifestHistory::State::Readable);
        const QVector<ManifestCheck> checks = ManifestCheck::all(folder, history);
        // Three entries give two checks, because A.MP4 is checked once although both generations
        // name it.
        QCOMPARE(checks.size(), 2);
        QCOMPARE(checks.at(0).recorded.path, QString("A.MP4"));
        QVERIFY2(checks.at(0).ok(), "the second generation's hash is the one that counts");
        QCOMPARE(checks.at(1).result, Result::HashDiffers);
        QCOMPARE(checks.at(1).expected.format, ManifestHash::Format::Md5);
        // The MD5 found is worked out here from the file's own bytes, which proves that the file
        // was read and hashed in the format of its entry.
        QCOMPARE(checks.at(1).found,
                 QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex()));
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_ManifestCheck)
#include "tst_manifestcheck.moc"
