/*
 * Builds real folder layouts under a temporary root and compares what CopyFolders and FolderWords
 * say about each with a table row. Before each row, init gives it a new root and, where a second
 * device is named, a new folder there. found then carries out the row's setup steps through run,
 * constructs CopyFolders from the two paths, and checks state, copy count, folder lists, sentence
 * and alert. Every path in a row is turned into a real one by pathOf, so root and other must be
 * set before the first step.
 */
#include "CopyFolders.h"
#include "FolderWords.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The folders the copies go to, as the file system has them: a backup folder
// that is not there is never counted (nor made), one that is the download
// folder by another spelling is that folder, and two on one disk hold one
// copy. Each state has its sentence.
class tst_CopyFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void found_data();
    void found();
    void lookedAtAgain();

private:
    // "dir:PATH", "file:PATH", "link:PATH=TARGET", all under the root.
    bool run(const QString& step);
    // ROOT and OTHER (a folder on another device) put in.
    QString pathOf(const QString& written) const;

    // Replaced by init for each row, which deletes the old folder, so links and files of one row
    // cannot show up in the next.
    std::unique_ptr<QTemporaryDir> root;
    // Null when no second device was named; pathOf then leaves the word OTHER as it stands and
    // found skips the rows that need it.
    std::unique_ptr<QTemporaryDir> other;
};

namespace {
using Backup = CopyFolders::Backup;
} // namespace

void tst_CopyFolders::initTestCase()
{
    // When initTestCase fails, QtTest runs none of the test functions, so no folder is made
    // outside the isolated environment.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_CopyFolders::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY2(root->isValid(), "no temporary folder");
    // Dropped first because the assignment below happens only when a device is named; a folder
    // from the row before must not stay in use.
    other.reset();
    const QString device = TestEnvironment::otherDevice(root->path());
    if (!device.isEmpty()) {
        other = std::make_unique<QTemporaryDir>(device + "/kelpy-XXXXXX");
        QVERIFY2(other->isValid(), "no temporary folder on the other device");
    }
}

// Splits a step at its first colon and the rest at its first equals sign:
// "link:ROOT/usb=OTHER/usb" gives the kind "link", the path ROOT/usb and the target OTHER/usb. An
// unknown kind returns false, so a misspelt step fails its row instead of being passed over.
bool tst_CopyFolders::run(const QString& step)
{
    const QString what = step.section(':', 0, 0);
    const QString rest = step.section(':', 1);
    const QString path = pathOf(rest.section('=', 0, 0));
    if (what == "dir") {
        // mkpath makes the parents too and succeeds on a folder that is there already, so
        // "dir:ROOT/media/usb" needs no step for ROOT/media.
        return QDir().mkpath(path);
    }
    if (what == "file") {
        return TestEnvironment::writeFile(path, "not a folder");
    }
    if (what == "link") {
        // QFile::link takes the target first and the link's own name second, the reverse of the
        // order in a step. The target need not exist, which the row with a link to nothing depends
        // on.
        return QFile::link(pathOf(rest.section('=', 1)), path);
    }
    return false;
}

// Replaces text and does nothing else: "/./", "//" and a trailing slash are left in, because those
// spellings are what several rows hand to CopyFolders.
QString tst_CopyFolders::pathOf(const QString& written) const
{
    QString path = written;
    path.replace("ROOT", root->path());
    if (other) {
        path.replace("OTHER", other->path());
    }
    return path;
}

void tst_CopyFolders::found_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("backup"); // the download folder is ROOT/DCIM
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("folders"); // how many the copies go to
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("note"); // %1: the backup folder as set, cleaned

    const QStringList made{"dir:ROOT/DCIM"};
    const QString absent = "The backup folder is not there: %1 (is the drive plugged in?)";
    const QString same = "There is one copy: the backup folder is the download folder (%1).";
    const QString oneDisk = "The backup folder %1 is on the download folder's disk: 2 copies on "
                            "one disk count as one.";

    QTest::newRow("no backup") << made << "" << int(Backup::None) << 1 << 1 << "";
    QTest::newRow("on another disk") << (made + QStringList{"dir:OTHER/usb"}) << "OTHER/usb"
                                     << int(Backup::Apart) << 2 << 2 << "";
    QTest::newRow("on the download folder's disk")
        << (made + QStringList{"dir:ROOT/usb"}) << "ROOT/usb" << int(Backup::OneDisk) << 2 << 1
        << oneDisk;
    // ROOT/DCIM is left out of the setup, yet OneDisk is expected: the disk must be told without
    // the download folder being there.
    QTest::newRow("on its disk, the download folder not made yet")
        << QStringList{"dir:ROOT/usb"} << "ROOT/usb" << int(Backup::OneDisk) << 2 << 1 << oneDisk;
    // The link itself lies on the download folder's disk. The disk of the folder it leads to
    // decides, hence Apart and 2 copies.
    QTest::newRow("a link to a folder on another disk")
        << (made + QStringList{"dir:OTHER/usb", "link:ROOT/usb=OTHER/usb"}) << "ROOT/usb"
        << int(Backup::Apart) << 2 << 2 << "";
    // A drive not plugged in leaves its mount point empty.
    QTest::newRow("under an empty mount point")
        << (made + QStringList{"dir:ROOT/media/usb"}) << "ROOT/media/usb/dives"
        << int(Backup::Absent) << 1 << 1 << absent;
    QTest::newRow("no mount point either")
        << made << "ROOT/media/usb/dives" << int(Backup::Absent) << 1 << 1 << absent;
    // Something exists under the name but cannot hold copies, so mere existence must not count as
    // a backup folder.
    QTest::newRow("a file") << (made + QStringList{"file:ROOT/usb"}) << "ROOT/usb"
                            << int(Backup::Absent) << 1 << 1 << absent;
    QTest::newRow("a link to nothing") << (made + QStringList{"link:ROOT/usb=ROOT/gone"})
                                       << "ROOT/usb" << int(Backup::Absent) << 1 << 1 << absent;
    QTest::newRow("the download folder through a link")
        << (made + QStringList{"link:ROOT/usb=ROOT/DCIM"}) << "ROOT/usb" << int(Backup::SameFolder)
        << 1 << 1 << same;
    // The last part of this path is no link, only its parent is, so the whole path has to be
    // resolved before the two folders are compared.
    QTest::newRow("the download folder through a linked parent")
        << (made + QStringList{"link:ROOT/alias=ROOT"}) << "ROOT/alias/DCIM"
        << int(Backup::SameFolder) << 1 << 1 << same;
    QTest::newRow("the download folder through /./")
        << made << "ROOT/./DCIM" << int(Backup::SameFolder) << 1 << 1 << same;
    QTest::newRow("the download folder through //")
        << made << "ROOT//DCIM" << int(Backup::SameFolder) << 1 << 1 << same;
    QTest::newRow("the download folder with a trailing /")
        << made << "ROOT/DCIM/" << int(Backup::SameFolder) << 1 << 1 << same;
    QTest::newRow("the download folder with a trailing /.")
        << made << "ROOT/DCIM/." << int(Backup::SameFolder) << 1 << 1 << same;
    // Neither path exists, so nothing on disk can show they are one. Equal names must be enough,
    // and SameFolder wins over Absent.
    QTest::newRow("the download folder, not made yet")
        << QStringList() << "ROOT/DCIM" << int(Backup::SameFolder) << 1 << 1 << same;
}

void tst_CopyFolders::found()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, backup);
    QFETCH(int, state);
    QFETCH(int, folders);
    QFETCH(int, copies);
    QFETCH(QString, note);
    // Looks at the row's text before any step runs: without a second device, "dir:OTHER/usb" would
    // make a folder called OTHER in the working directory.
    if ((backup + setup.join(' ')).contains("OTHER") && !other) {
        QSKIP("no folder on another device than the temporary folder's (/dev/shm)");
    }
    for (const QString& step : setup) {
        QVERIFY2(run(step), qPrintable("step " + step + " failed"));
    }
    const QString download = root->path() + "/DCIM";
    // Noted before CopyFolders is constructed, as the checks at the end compare against it.
    const bool downloadThere = QFileInfo::exists(download);
    const QString backupPath = pathOf(backup);
    const bool backupThere = QFileInfo::exists(backupPath);

    const CopyFolders found(download, backupPath);
    QCOMPARE(int(found.backup()), state);
    QCOMPARE(found.copies(), copies);
    // The lists hold the download folder first, each folder with one slash at its end, and the
    // backup only in the rows that give 2 folders.
    QStringList expected{download + "/"};
    if (folders > 1) {
        expected << (backupPath.endsWith('/') ? backupPath : backupPath + "/");
    }
    QCOMPARE(found.folders(), expected);
    // A backup asked for and not there leaves nothing safe: it is a folder
    // the safe rule looks in, where no copy is.
    const QStringList safeIn =
        state == int(Backup::Absent) ? QStringList{download + "/", backupPath + "/"} : expected;
    QCOMPARE(found.safeIn(), safeIn);
    // An empty sentence has no %1 to fill and is compared as it is. The others show the tidied
    // path: "ROOT//DCIM" is named as ROOT/DCIM.
    QCOMPARE(FolderWords::note(found),
             note.isEmpty() ? note : note.arg(QDir::cleanPath(backupPath)));
    // OneDisk has a sentence but no alert, since the backup does get its copy there.
    QVERIFY2(FolderWords::alert(found) ==
                 (state == int(Backup::Absent) || state == int(Backup::SameFolder)),
             "the window's red is not for a backup that gets no copy");
    // Looking makes nothing.
    QVERIFY2(QFileInfo::exists(download) == downloadThere, "the download folder was made");
    QVERIFY2(QFileInfo::exists(backupPath) == backupThere, "the backup folder was made");
}

// A drive plugged in after the setting was read counts from the next look on.
void tst_CopyFolders::lookedAtAgain()
{
    QVERIFY(run("dir:ROOT/DCIM") && run("dir:ROOT/media/usb"));
    const CopyFolders before(root->path() + "/DCIM", root->path() + "/media/usb/dives");
    QCOMPARE(int(before.backup()), int(Backup::Absent));
    QVERIFY(run("dir:ROOT/media/usb/dives"));
    // The object keeps what it saw when constructed, even though the folder now exists; only now()
    // looks at the disk again.
    QCOMPARE(int(before.backup()), int(Backup::Absent));
    // Both folders lie under root, so the newly found backup is OneDisk and not Apart.
    QCOMPARE(int(before.now().backup()), int(Backup::OneDisk));
    QCOMPARE(before.now().folders().size(), 2);
}

QTEST_GUILESS_MAIN(tst_CopyFolders)
#include "tst_copyfolders.moc"
