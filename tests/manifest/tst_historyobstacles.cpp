/*
 * Puts an obstacle where a manifest history keeps its folder, its chain or its generation file,
 * and checks that a batch refuses it in time and writes nothing. Before each row init builds the
 * same layout: folder with a recorded history, and beside it out/, which holds what links may
 * point at. obstacleRead plants the obstacle before the batch opens the folder, linkBeforeCommit
 * plants a link between record and commit. Both work under TimeBound, so that a blocking open
 * fails the row, and both compare out/ before and after.
 */
#include "ManifestFixture.h"
#include "ManifestFolder.h"
#include "ManifestHistory.h"
#include "ManifestWords.h"
#include "TestEnvironment.h"
#include "TimeBound.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Action = ManifestRecord::Action;
using Problem = ManifestHistory::Problem;
namespace Fixture = ManifestFixture;

// Has to stand outside any namespace and ahead of the first addColumn or QFETCH that uses the
// type.
Q_DECLARE_METATYPE(ManifestHistory::Problem)

namespace {
// Far longer than a read of these small folders takes.
constexpr std::chrono::milliseconds Bound(5000);
const char Hex[] = "0123456789abcdef";
const char Chain[] = "ascmhl/ascmhl_chain.xml";

// Carries the results out of the batch, so that the checks can run once TimeBound::run has
// returned and the ManifestFolder is gone.
struct Attempt
{
    ManifestHistory history;
    bool recorded = false;
    bool committed = false;
    // Where commit stopped, relative to the batch's folder: linkBeforeCommit expects "ascmhl" or
    // the chain's path.
    QString writeFile;
};

// What a batch does with the folder: open, record one entry, commit.
Attempt batchOn(const QString& folder)
{
    Attempt attempt;
    ManifestFolder manifest = ManifestFolder::open(folder);
    // Taken before record and commit, so it shows what open found. NEW.MP4 is not created on disk;
    // linkBeforeCommit shows that record accepts the entry without the file.
    attempt.history = manifest.history();
    attempt.recorded = manifest.record("NEW.MP4", 1, QDateTime(), Hex, Action::Original,
                                       QDateTime::currentDateTime());
    // Called even when record has refused, so that both steps are seen to turn an unreadable
    // history down.
    attempt.committed = manifest.commit();
    attempt.writeFile = manifest.writeFile();
    return attempt;
}

bool makeFifo(const QString& path)
{
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here.
    // This is the wait that the time bound is there to catch.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool sparse(const QString& path, qint64 size)
{
    // The length is set without writing any data, so even a file of MaxFileSize is made at once;
    // it reads as zero bytes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool made = fd >= 0 && ::ftruncate(fd, off_t(size)) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return made;
}

bool removeAny(const QString& path)
{
    const QFileInfo info(path);
    // A folder needs removeRecursively, as QFile::remove does not take one. isDir looks through a
    // link, so without the isSymLink test a link to a folder would be handled as that folder
    // instead of being removed itself.
    if (info.isDir() && !info.isSymLink()) {
        return QDir(path).removeRecursively();
    }
    return QFile::remove(path);
}
} // namespace

// Whatever stands in a history's place (a FIFO, a link, a folder where a file
// belongs and a file where a folder belongs, a file far too large), a batch
// neither waits on it nor follows it: the history cannot be read and says
// why, and nothing is written, least of all where a link points.
class tst_HistoryObstacles : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;
    // This and the paths below are set anew by init for each row. base, folder and other end in a
    // slash, so names are appended to them directly.
    QString base;
    QString folder;
    QString other;
    QString outsideFile;
    QString emptyFolder;
    // File name of the first generation in folder. It is not known yet when the rows are built, so
    // they write <generation> and obstacleRead fills it in.
    QString generation;

    // What lies outside the folder, which no row may change.
    QMap<QString, QByteArray> outside() const
    {
        QMap<QString, QByteArray> files = Fixture::snapshot(base + "out");
        for (auto it = files.begin(); it != files.end(); ++it) {
            // With the modification time added to the bytes, a file rewritten with the same
            // content can also be told from an untouched one. The snapshot's keys are relative to
            // out/.
            it.value() +=
                QFileInfo(base + "out/" + it.key()).lastModified().toString(Qt::ISODate).toUtf8();
        }
        return files;
    }

private slots:
    void initTestCase() { QVERIFY2(TestEnvironment::isIsolated(), "run under tests/isolate.sh"); }

    void init()
    {
        base = scratch.path() + "/";
        // Clears away the previous row's obstacle with everything else. base is the temporary
        // folder itself, so it has to be made again.
        QDir(base).removeRecursively();
        QVERIFY(QDir().mkpath(base));
        folder = base + "Dive/";
        // Everything a link may point at lies below out/.
        other = base + "out/Other/";
        outsideFile = base + "out/hostname";
        emptyFolder = base + "out/empty";
        QVERIFY(Fixture::write(folder + "A.MP4", "first"));
        // Gives folder its ascmhl folder, chain and generation file, the three places an obstacle
        // can take.
        QVERIFY(Fixture::record(folder));
        QVERIFY(Fixture::write(other + "B.MP4", "second"));
        // A proper history behind the links: a batch that followed one would find nothing wrong
        // there, so the row passes only if the link itself is refused.
        QVERIFY(Fixture::record(other));
        QVERIFY(Fixture::write(outsideFile, "kelpy\n"));
        QVERIFY(QDir().mkpath(emptyFolder));
        const ManifestHistory history = ManifestHistory::read(folder);
        // Shows that the history can be read before anything is put in its way; otherwise a later
        // Unreadable could come from the setup. It also comes before first(), which needs at least
        // one generation.
        QCOMPARE(history.state(), ManifestHistory::State::Readable);
        generation = history.generations().first().fileName;
    }

    void obstacleRead_data()
    {
        // place says what is replaced and obstacle what takes its place, in the words obstacleRead
        // tests for. file is the path the history must blame, and words a part of the message a
        // person would see.
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("words");
        const QString link = "ascmhl is a link";
        QTest::newRow("ascmhl a FIFO") << "ascmhl"
                                       << "fifo" << Problem::NotFolder << "ascmhl"
                                       << "ascmhl is not a folder";
        QTest::newRow("ascmhl a file") << "ascmhl"
                                       << "file" << Problem::NotFolder << "ascmhl"
                                       << "ascmhl is not a folder";
        QTest::newRow("ascmhl a link to another folder's")
            << "ascmhl"
            << "link-other" << Problem::Link << "ascmhl" << link;
        // Followed, this link would lead to a folder without a chain, which could pass for a place
        // to begin a new history.
        QTest::newRow("ascmhl a link to an empty folder")
            << "ascmhl"
            << "link-empty" << Problem::Link << "ascmhl" << link;
        QTest::newRow("ascmhl a link to a file")
            << "ascmhl"
            << "link-file" << Problem::Link << "ascmhl" << link;
        // A test for existence that looks through the link would find nothing here, so the link
        // itself has to be noticed.
        QTest::newRow("ascmhl a link to nothing")
            << "ascmhl"
            << "link-nowhere" << Problem::Link << "ascmhl" << link;
        const QString notRegular = QString(Chain) + " is not a regular file";
        QTest::newRow("chain a FIFO") << "chain"
                                      << "fifo" << Problem::NotRegular << Chain << notRegular;
        QTest::newRow("chain a folder") << "chain"
                                        << "folder" << Problem::NotRegular << Chain << notRegular;
        QTest::newRow("chain a link to a file")
            << "chain"
            << "link-file" << Problem::Link << Chain << QString(Chain) + " is a link";
        QTest::newRow("chain a link to another folder's")
            << "chain"
            << "link-other" << Problem::Link << Chain << QString(Chain) + " is a link";
        QTest::newRow("chain too large") << "chain"
                                         << "oversize" << Problem::TooLarge << Chain
                                         << QString(Chain) + " is too large (over 8 MiB)";
        // At the bound it is read (and found to be no chain).
        QTest::newRow("chain at the bound")
            << "chain"
            << "at-bound" << Problem::NotValid << Chain << "is not a valid manifest file";
        const QString own = "ascmhl/<generation>";
        QTest::newRow("generation a FIFO")
            << "generation"
            << "fifo" << Problem::NotRegular << own << "is not a regular file";
        QTest::newRow("generation a folder")
            << "generation"
            << "folder" << Problem::NotRegular << own << "is not a regular file";
        // The very bytes the chain names, through a link: still refused.
        QTest::newRow("generation a link to its own copy")
            << "generation"
            << "link-copy" << Problem::Link << own << "is a link";
        QTest::newRow("generation too large")
            << "generation"
            << "oversize" << Problem::TooLarge << own << "is too large";
        // ascmhl is a real folder in this row and the next; the obstacle is one step below it. The
        // problem must name that step, ascmhl/sub, and not the generation file beyond it.
        QTest::newRow("generation's folder a file")
            << "generation"
            << "folder-file" << Problem::NotFolder << "ascmhl/sub"
            << "ascmhl/sub is not a folder";
        QTest::newRow("generation's folder a link")
            << "generation"
            << "folder-link" << Problem::Link << "ascmhl/sub"
            << "ascmhl/sub is a link";
    }

    void obstacleRead()
    {
        QFETCH(QString, place);
        QFETCH(QString, obstacle);
        QFETCH(Problem, problem);
        QFETCH(QString, file);
        QFETCH(QString, words);
        file.replace("<generation>", generation);
        const QString ascmhl = folder + "ascmhl";
        QString target = place == "ascmhl"  ? ascmhl
                         : place == "chain" ? folder + Chain
                                            : ascmhl + "/" + generation;
        // Stands as it is for "link-other": the link leads to the matching piece of the other
        // history, its ascmhl folder or its chain. The branches below choose another target.
        QString pointsAt = place == "ascmhl" ? other + "ascmhl" : other + Chain;
        if (obstacle == "link-copy") {
            pointsAt = base + "out/copy.mhl";
            // Copied before the original is removed further down, so the link leads to the same
            // bytes that the chain names.
            QVERIFY(QFile::copy(target, pointsAt));
        } else if (obstacle == "link-file") {
            pointsAt = outsideFile;
        } else if (obstacle == "link-empty") {
            pointsAt = emptyFolder;
        } else if (obstacle == "link-nowhere") {
            pointsAt = base + "out/nowhere";
        }
        if (obstacle.startsWith("folder-")) {
            // The generation in a folder of its own, which the chain names.
            QVERIFY(QDir().mkpath(ascmhl + "/sub"));
            QVERIFY(QFile::rename(target, ascmhl + "/sub/" + generation));
            QVERIFY(
                Fixture::write(folder + Chain, Fixture::chain({{1, "sub/" + generation}}, folder)));
            // The generation was moved and the chain rewritten to name it below sub/. Reading it
            // here shows that this layout is valid, so the refusal later comes from the obstacle.
            QCOMPARE(ManifestHistory::read(folder).state(), ManifestHistory::State::Readable);
            target = ascmhl + "/sub";
            pointsAt = base + "out/sub";
            // Moving the folder out frees its name. For the link row the generation then still
            // stands intact at the end of the link.
            QVERIFY(QFile::rename(target, pointsAt));
            // From here on the two rows use the common steps below: a plain file at ascmhl/sub, or
            // a link from there to out/sub.
            obstacle = obstacle == "folder-file" ? "file" : "link";
        } else {
            // mkfifo and QFile::link fail on a name that is already taken.
            QVERIFY(removeAny(target));
        }
        if (obstacle == "fifo") {
            QVERIFY(makeFifo(target));
        } else if (obstacle == "file") {
            QVERIFY(Fixture::write(target, "not a folder"));
        } else if (obstacle == "folder") {
            QVERIFY(QDir().mkpath(target));
        } else if (obstacle.startsWith("link")) {
            // Covers each link row, including the plain "link" set above. A link can be made even
            // when nothing exists at its target, as "link-nowhere" needs.
            QVERIFY(QFile::link(pointsAt, target));
        } else if (obstacle == "oversize") {
            // One byte more than is accepted, so the size alone is the reason to refuse.
            QVERIFY(sparse(target, ManifestHistory::MaxFileSize + 1));
        } else if (obstacle == "at-bound") {
            // Exactly the largest size accepted: the file is read, and its zero bytes then give
            // NotValid instead of TooLarge.
            QVERIFY(sparse(target, ManifestHistory::MaxFileSize));
        }
        // Taken once the obstacle stands, because the setup itself adds to out/, such as copy.mhl
        // or sub.
        const QMap<QString, QByteArray> before = outside();
        // QDir::System is what makes the list include FIFOs and links to nothing.
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System |
                                                         QDir::Hidden | QDir::NoDotAndDotDot);

        Attempt attempt;
        // The lambda takes its own copy of the path and so does not touch the test object while it
        // runs.
        const QString where = folder;
        QVERIFY2(TimeBound::run(
                     Bound, [where]() { return batchOn(where); }, attempt),
                 "the batch waits on what stands in the history's place");
        QCOMPARE(attempt.history.state(), ManifestHistory::State::Unreadable);
        QCOMPARE(attempt.history.problem(), problem);
        QCOMPARE(attempt.history.problemFile(), file);
        QVERIFY2(attempt.history.records().isEmpty(), "nothing of it may be relied on");
        QVERIFY2(!attempt.recorded, "an unreadable history takes no entry");
        QVERIFY(!attempt.committed);
        const QString said = ManifestWords::unreadable(folder, attempt.history);
        QVERIFY2(said.contains(words), qPrintable(said));
        QVERIFY2(outside() == before, "something was written where a link points");
        QVERIFY2(!QFileInfo::exists(base + "out/nowhere"), "a link to nothing was made real");
        // Compares the names at the folder's top level, where a file left over beside ascmhl would
        // show.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                        QDir::NoDotAndDotDot),
                 names);
    }

    // A link put in the history's place after the batch read it: the
    // generation and the chain are not written through it.
    void linkBeforeCommit_data()
    {
        QTest::addColumn<QString>("place");
        // Relative to out/, so that the snapshot covers whatever the link leads to.
        QTest::addColumn<QString>("pointsAt");
        QTest::newRow("ascmhl to another folder's") << "ascmhl"
                                                    << "Other/ascmhl";
        QTest::newRow("ascmhl to an empty folder") << "ascmhl"
                                                   << "empty";
        QTest::newRow("chain to a file") << "chain"
                                         << "hostname";
        QTest::newRow("chain to another folder's") << "chain"
                                                   << "Other/ascmhl/ascmhl_chain.xml";
    }

    void linkBeforeCommit()
    {
        QFETCH(QString, place);
        QFETCH(QString, pointsAt);
        ManifestFolder manifest = ManifestFolder::open(folder);
        // The real history is still in place, so opening and recording must succeed; otherwise the
        // commit below would fail for want of an entry and prove nothing about the link.
        QVERIFY(manifest.usable());
        QVERIFY(manifest.record("NEW.MP4", 1, QDateTime(), Hex, Action::Original, QDateTime()));
        const QString target = place == "ascmhl" ? folder + "ascmhl" : folder + Chain;
        if (place == "ascmhl") {
            // The ascmhl folder is moved aside whole to free its name; it lands beside out/, not
            // in it, so the snapshot is not affected.
            QVERIFY(QFile::rename(target, base + "moved"));
        } else {
            QVERIFY(QFile::remove(target));
        }
        QVERIFY(QFile::link(base + "out/" + pointsAt, target));
        const QMap<QString, QByteArray> before = outside();

        Attempt attempt;
        // The lambda works on its own copy of manifest, recorded entry included, and mutable lets
        // it call commit on that copy. The history is read after the commit, unlike in batchOn, so
        // it shows the problem that commit met.
        const auto commit = [manifest]() mutable {
            Attempt tried;
            tried.committed = manifest.commit();
            tried.writeFile = manifest.writeFile();
            tried.history = manifest.history();
            return tried;
        };
        QVERIFY2(TimeBound::run(Bound, commit, attempt), "the commit waits");
        QVERIFY2(!attempt.committed, "a history behind a link was written");
        // The commit must name the place that was replaced, which shows that it stopped there and
        // not at some later step.
        QCOMPARE(attempt.writeFile, place == "ascmhl" ? QString("ascmhl") : QString(Chain));
        QCOMPARE(attempt.history.problem(), Problem::Link);
        QVERIFY2(outside() == before, "something was written where a link points");
        // The other history still holds just the entry for B.MP4: NEW.MP4 did not reach it through
        // the link.
        QCOMPARE(ManifestHistory::read(other).records().size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_HistoryObstacles)
#include "tst_historyobstacles.moc"
