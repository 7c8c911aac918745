/*
 * Checks files on disk against what their folder's manifest last said of them. One test records a
 * file, changes it in one way for each row and expects a result that names the change. The other
 * lays down generations as another tool would write them and checks which entry counts. Both read
 * the history back from disk before ManifestCheck::all compares it with the files, so what was
 * committed is tested along with the comparison.
 */
#include "C4Id.h"
#include "ManifestCheck.h"
#include "ManifestFixture.h"
#include "ManifestFolder.h"
#include "TestEnvironment.h"
#include "Xxh64.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using Result = ManifestCheck::Result;
namespace Fixture = ManifestFixture;

// Needed for a Result to be a column of a test table.
Q_DECLARE_METATYPE(ManifestCheck::Result)

namespace {
// Makes the same bytes for the same size and seed on each run, and other bytes for another seed:
// with seed 6 they begin 6, 37, 68.
QByteArray content(int size, int seed)
{
    // Left unfilled because the loop below writes each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 31 + seed) & 0xFF);
    }
    return bytes;
}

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
    // Ends in a slash, so a name from the manifest can be appended as it is.
    QString folder;

private slots:
    void initTestCase() { QVERIFY2(TestEnvironment::isIsolated(), "run under tests/isolate.sh"); }

    // Runs before each row too, so the file and history left by one change do not reach the next.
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
        // The size still agrees here, so only reading the contents can tell.
        QTest::newRow("replaced by as many zero bytes") << "zeros" << Result::HashDiffers;
        QTest::newRow("removed") << "remove" << Result::Missing;
        // The path cannot exist when a part of it is a file, and that counts as missing, not as a
        // failure to read.
        QTest::newRow("its folder now a file") << "folder-file" << Result::Missing;
        QTest::newRow("a folder in its place") << "folder" << Result::Unreadable;
    }

    void changes()
    {
        QFETCH(QString, change);
        QFETCH(Result, result);
        const QString name = "clips/F0006.MP4";
        const QByteArray bytes = content(70001, 6);
        QVERIFY(Fixture::write(folder + name, bytes));
        ManifestFolder manifest = ManifestFolder::open(folder);
        QVERIFY(manifest.record(name, bytes.size(), QDateTime(), hexOf(bytes),
                                ManifestRecord::Action::Original, QDateTime::currentDateTime()));
        // record() only queues the entry. It must be committed before the history can be read from
        // disk below.
        QVERIFY(manifest.commit());

        QByteArray changed = bytes;
        if (change == "flip") {
            // Turns over one bit and keeps the size, so the hash alone gives it away.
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
            // The file has to go first, since a folder cannot be made where a file of that name
            // stands.
            QVERIFY(QFile::remove(folder + name));
            QVERIFY(QDir().mkpath(folder + name));
        } else {
            // The unchanged row comes here too: writing the same bytes again must still be ok.
            QVERIFY(Fixture::write(folder + name, changed));
        }

        const ManifestHistory history = ManifestHistory::read(folder);
        const QVector<ManifestCheck> checks = ManifestCheck::all(folder, history);
        QCOMPARE(checks.size(), 1);
        const ManifestCheck& check = checks.first();
        QCOMPARE(check.recorded.path, name);
        QCOMPARE(check.result, result);
        QCOMPARE(check.ok(), result == Result::Ok);
        // A hash is expected only where the contents had to be read to decide. It is that of the
        // file as it is now, not the recorded one.
        if (result == Result::HashDiffers || result == Result::Ok) {
            QCOMPARE(check.xxh64, hexOf(changed));
        }
        if (result == Result::SizeDiffers) {
            // The size found on disk, 70000, and not the 70001 that was recorded.
            QCOMPARE(check.size, qint64(bytes.size() - 1));
        }
    }

    // Another tool's entries: the last of each path counts, and one that holds
    // no XXH64 cannot be checked (not taken as ok).
    void lastEntryOfEachPath()
    {
        const QByteArray a = content(100, 1);
        const QByteArray b = content(200, 2);
        QVERIFY(Fixture::write(folder + "A.MP4", a));
        QVERIFY(Fixture::write(folder + "B.MP4", b));
        // The fields are path, size and hash. Used alone, this generation would fail A, and B has
        // no hash in either.
        QVERIFY(Fixture::write(folder + "ascmhl/0001_DCIM_2025-01-01_000000Z.mhl",
                               Fixture::otherGeneration({"A.MP4|100|0", "B.MP4|200"})));
        QVERIFY(Fixture::write(folder + "ascmhl/0002_DCIM_2025-01-02_000000Z.mhl",
                               Fixture::otherGeneration({"A.MP4|100|" + hexOf(a)})));
        // Written last, since the chain is built from the generation files already in the folder.
        QVERIFY(Fixture::write(folder + "ascmhl/ascmhl_chain.xml",
                               Fixture::chain({{1, "0001_DCIM_2025-01-01_000000Z.mhl"},
                                               {2, "0002_DCIM_2025-01-02_000000Z.mhl"}},
                                              folder)));
        const ManifestHistory history = ManifestHistory::read(folder);
        QCOMPARE(history.state(), ManifestHistory::State::Readable);
        const QVector<ManifestCheck> checks = ManifestCheck::all(folder, history);
        QCOMPARE(checks.size(), 2);
        QCOMPARE(checks.at(0).recorded.path, QString("A.MP4"));
        QVERIFY2(checks.at(0).ok(), "the second generation's hash is the one that counts");
        QCOMPARE(checks.at(1).result, Result::Unchecked);
    }
};

// The tests need an application object but no display.
QTEST_GUILESS_MAIN(tst_ManifestCheck)
#include "tst_manifestcheck.moc"
