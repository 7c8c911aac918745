/*
 * Checks how CopyFolders classifies backup folders against a download folder and one another, and
 * which sentence and alert FolderWords makes of the result. Each table row gives setup steps,
 * backup paths and expected results, written with the placeholders ROOT, OTHER and THIRD. Before a
 * row runs, init() makes fresh temporary folders on up to three devices; found() then builds the
 * row's layout through run() and pathOf(), constructs a CopyFolders and compares its lists, counts
 * and wording. A separate test shows that a constructed object keeps its first look, while now()
 * looks again.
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

    // Each QTemporaryDir deletes its folder and contents when destroyed, so replacing the pointer
    // also clears away what the previous row made.
    std::unique_ptr<QTemporaryDir> root;
    // Null when no second device was found; found() then skips the rows that name OTHER.
    std::unique_ptr<QTemporaryDir> other;
    // A folder on a device neither the root's nor other's, when there is one.
    std::unique_ptr<QTemporaryDir> third;
};

namespace {
using Backup = CopyFolders::Backup;
} // namespace

// A failure here keeps Qt Test from running any of the test functions, so nothing touches the disk
// outside the isolated environment.
void tst_CopyFolders::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

// Qt Test calls this before each test function and again before each data row, so links and
// folders made by one row can't change the state another row expects.
void tst_CopyFolders::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY2(root->isValid(), "no temporary folder");
    // Dropped before the device is looked up, so that a row for which none is found sees null and
    // not the previous row's folder.
    other.reset();
    const QString device = TestEnvironment::otherDevice(root->path());
    if (!device.isEmpty()) {
        other = std::make_unique<QTemporaryDir>(device + "/kelpy-XXXXXX");
        QVERIFY2(other->isValid(), "no temporary folder on the other device");
    }
    third.reset();
    // A third device is only looked for once there is a second, since it has to differ from both.
    const QString thirdDevice = other ? TestEnvironment::thirdDevice(root->path(), device) : "";
    if (!thirdDevice.isEmpty()) {
        third = std::make_unique<QTemporaryDir>(thirdDevice + "/kelpy-XXXXXX");
        QVERIFY2(third->isValid(), "no temporary folder on the third device");
    }
}

// Carries out one setup step and tells whether it worked. "link:ROOT/usb=OTHER/usb" splits into
// the word "link", the path ROOT/usb and the target OTHER/usb; without a '=' the whole rest is the
// path. An unknown word gives false, so a mistyped step fails its row.
bool tst_CopyFolders::run(const QString& step)
{
    const QString what = step.section(':', 0, 0);
    const QString rest = step.section(':', 1);
    const QString path = pathOf(rest.section('=', 0, 0));
    if (what == "dir") {
        // mkpath makes missing parents too, so "dir:ROOT/media/usb" needs no step for ROOT/media.
        return QDir().mkpath(path);
    }
    if (what == "file") {
        return TestEnvironment::writeFile(path, "not a folder");
    }
    if (what == "link") {
        // QFile::link takes the target first and the link's own path second, the reverse of the
        // step's order. The target need not exist, which the row with a link to nothing relies on.
        return QFile::link(pathOf(rest.section('=', 1)), path);
    }
    return false;
}

// Replaces the placeholders wherever they occur, so it serves for whole sentences as well as
// paths. A placeholder whose folder is null stays as written, and a row's own folder names must
// not contain these capitalised words.
QString tst_CopyFolders::pathOf(const QString& written) const
{
    QString path = written;
    path.replace("ROOT", root->path());
    if (other) {
        path.replace("OTHER", other->path());
    }
    if (third) {
        path.replace("THIRD", third->path());
    }
    return path;
}

// Qt Test calls this once, before init() has run for the first row, so the temporary paths aren't
// known yet. That is why the rows hold placeholders, which found() resolves.
void tst_CopyFolders::found_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("backups"); // the download folder is ROOT/DCIM
    // One state for each entry in backups, in the same order, absent and repeated ones included.
    QTest::addColumn<QVector<int>>("states");
    // Counts the download folder as well, so it is at least 1.
    QTest::addColumn<int>("folders"); // how many the copies go to
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("note"); // %1: the first backup folder as set, cleaned

    const QStringList made{"dir:ROOT/DCIM"};
    // A %1 left in a row's note is filled by found() with the first backup only. Rows that need
    // another path, or two sentences, fill it here with placeholders.
    const QString absent = "The backup folder is not there: %1 (is the drive plugged in?)";
    const QString same = "There is one copy: the backup folder is the download folder (%1).";
    const QString oneDisk = "The backup folder %1 is on the download folder's disk: 2 copies on "
                            "one disk count as one.";
    const int apart = int(Backup::Apart);
    const int disk = int(Backup::OneDisk);
    const int gone = int(Backup::Absent);
    const int twice = int(Backup::SameFolder);
    using States = QVector<int>;

    QTest::newRow("no backup") << made << QStringList() << States() << 1 << 1 << "";
    QTest::newRow("on another disk") << (made + QStringList{"dir:OTHER/usb"})
                                     << QStringList{"OTHER/usb"} << States{apart} << 2 << 2 << "";
    QTest::newRow("on the download folder's disk")
        << (made + QStringList{"dir:ROOT/usb"}) << QStringList{"ROOT/usb"} << States{disk} << 2 << 1
        << oneDisk;
    // The download folder's disk has to be known even while the folder itself is missing.
    QTest::newRow("on its disk, the download folder not made yet")
        << QStringList{"dir:ROOT/usb"} << QStringList{"ROOT/usb"} << States{disk} << 2 << 1
        << oneDisk;
    // The link lies under ROOT, but the device of its target decides, so this is Apart with two
    // copies.
    QTest::newRow("a link to a folder on another disk")
        << (made + QStringList{"dir:OTHER/usb", "link:ROOT/usb=OTHER/usb"})
        << QStringList{"ROOT/usb"} << States{apart} << 2 << 2 << "";
    // A drive not plugged in leaves its mount point empty.
    QTest::newRow("under an empty mount point")
        << (made + QStringList{"dir:ROOT/media/usb"}) << QStringList{"ROOT/media/usb/dives"}
        << States{gone} << 1 << 1 << absent;
    QTest::newRow("no mount point either")
        << made << QStringList{"ROOT/media/usb/dives"} << States{gone} << 1 << 1 << absent;
    // The path exists, yet it must be Absent: existence alone doesn't make a backup folder.
    QTest::newRow("a file") << (made + QStringList{"file:ROOT/usb"}) << QStringList{"ROOT/usb"}
                            << States{gone} << 1 << 1 << absent;
    QTest::newRow("a link to nothing")
        << (made + QStringList{"link:ROOT/usb=ROOT/gone"}) << QStringList{"ROOT/usb"}
        << States{gone} << 1 << 1 << absent;
    QTest::newRow("the download folder through a link")
        << (made + QStringList{"link:ROOT/usb=ROOT/DCIM"}) << QStringList{"ROOT/usb"}
        << States{twice} << 1 << 1 << same;
    // Tidying the path's text can't show this match; the link has to be followed.
    QTest::newRow("the download folder through a linked parent")
        << (made + QStringList{"link:ROOT/alias=ROOT"}) << QStringList{"ROOT/alias/DCIM"}
        << States{twice} << 1 << 1 << same;
    QTest::newRow("the download folder through /./")
        << made << QStringList{"ROOT/./DCIM"} << States{twice} << 1 << 1 << same;
    QTest::newRow("the download folder through //")
        << made << QStringList{"ROOT//DCIM"} << States{twice} << 1 << 1 << same;
    QTest::newRow("the download folder with a trailing /")
        << made << QStringList{"ROOT/DCIM/"} << States{twice} << 1 << 1 << same;
    QTest::newRow("the download folder with a trailing /.")
        << made << QStringList{"ROOT/DCIM/."} << States{twice} << 1 << 1 << same;
    // With neither path on disk, the match must still be found, and SameFolder wins over Absent.
    QTest::newRow("the download folder, not made yet")
        << QStringList() << QStringList{"ROOT/DCIM"} << States{twice} << 1 << 1 << same;

    // Several backups: each counted by its device, each said.
    QTest::newRow("two backups apart")
        << (made + QStringList{"dir:OTHER/usb", "dir:THIRD/disk"})
        << QStringList{"OTHER/usb", "THIRD/disk"} << States{apart, apart} << 3 << 3 << "";
    // A backup is judged against the backups before it too: OTHER/a is Apart, OTHER/b then shares
    // its device and is OneDisk. Three folders on two devices make two copies.
    QTest::newRow("two backups on one device")
        << (made + QStringList{"dir:OTHER/a", "dir:OTHER/b"}) << QStringList{"OTHER/a", "OTHER/b"}
        << States{apart, disk} << 3 << 2
        << "The backup folders OTHER/a and OTHER/b are on one disk: 2 copies on one disk count "
           "as one.";
    QTest::newRow("two backups on the download folder's device")
        << (made + QStringList{"dir:ROOT/a", "dir:ROOT/b"}) << QStringList{"ROOT/a", "ROOT/b"}
        << States{disk, disk} << 3 << 1
        << QString(oneDisk).arg("ROOT/a") + " " + QString(oneDisk).arg("ROOT/b");
    QTest::newRow("one of two absent")
        << (made + QStringList{"dir:OTHER/usb"}) << QStringList{"OTHER/usb", "ROOT/media/usb"}
        << States{apart, gone} << 2 << 2 << QString(absent).arg("ROOT/media/usb");
    QTest::newRow("one the download folder, one apart")
        << (made + QStringList{"dir:OTHER/usb"}) << QStringList{"ROOT/DCIM/.", "OTHER/usb"}
        << States{twice, apart} << 2 << 2 << same;
    QTest::newRow("one the same as another backup, through a link")
        << (made + QStringList{"dir:OTHER/usb", "link:ROOT/alias=OTHER/usb"})
        << QStringList{"OTHER/usb", "ROOT/alias"} << States{apart, twice} << 2 << 2
        << "The backup folder ROOT/alias is the backup folder OTHER/usb again: it counts once.";
    QTest::newRow("one the same as another backup, by its spelling")
        << (made + QStringList{"dir:OTHER/usb"}) << QStringList{"OTHER/usb", "OTHER//usb/"}
        << States{apart, twice} << 2 << 2
        << "The backup folder OTHER/usb is the backup folder OTHER/usb again: it counts once.";
    // The first entry is Absent and the second, the same folder with a slash added, is SameFolder,
    // so each gets its own sentence.
    QTest::newRow("an absent one set twice")
        << made << QStringList{"ROOT/gone", "ROOT/gone/"} << States{gone, twice} << 1 << 1
        << QString(absent).arg("ROOT/gone") +
               " The backup folder ROOT/gone is the backup folder ROOT/gone again: it counts once.";
}

void tst_CopyFolders::found()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, backups);
    QFETCH(QVector<int>, states);
    QFETCH(int, folders);
    QFETCH(int, copies);
    QFETCH(QString, note);
    const QString written = backups.join(' ') + setup.join(' ');
    if (written.contains("OTHER") && !other) {
        QSKIP("no folder on another device than the temporary folder's (/dev/shm)");
    }
    if (written.contains("THIRD") && !third) {
        QSKIP("no writable folder on a third device");
    }
    for (const QString& step : setup) {
        QVERIFY2(run(step), qPrintable("step " + step + " failed"));
    }
    const QString download = root->path() + "/DCIM";
    // Taken after the setup and before CopyFolders is constructed, so that the checks at the end
    // show whether looking made a folder.
    const bool downloadThere = QFileInfo::exists(download);
    QStringList paths;
    QVector<bool> there;
    for (const QString& backup : backups) {
        paths << pathOf(backup);
        there << QFileInfo::exists(paths.last());
    }
    // The folder is expected in the spelling it was set in, with just a closing slash added where
    // there is none: "ROOT/DCIM/." becomes "ROOT/DCIM/./", while "ROOT/DCIM/" stays as it is.
    const auto withSlash = [](const QString& path) {
        return path.endsWith('/') ? path : path + "/";
    };

    const CopyFolders found(download, paths);
    // Checked first because the loop below indexes backups() up to the number of states.
    QCOMPARE(int(found.backups().size()), states.size());
    // The download folder leads both lists, whether or not it has been made. Apart and OneDisk
    // backups join both, Absent ones join safeIn alone, and SameFolder ones join neither. With
    // OTHER/usb apart and ROOT/media/usb absent, folders() has two entries and safeIn() three.
    QStringList expected{download + "/"};
    QStringList safeIn{download + "/"};
    for (int i = 0; i < states.size(); ++i) {
        QCOMPARE(int(found.backups().at(i).state), states.at(i));
        QCOMPARE(found.backups().at(i).folder, withSlash(paths.at(i)));
        if (states.at(i) == int(Backup::Apart) || states.at(i) == int(Backup::OneDisk)) {
            expected << withSlash(paths.at(i));
        }
        // A backup asked for and not there leaves nothing safe: it is a
        // folder the safe rule looks in, where no copy is.
        if (states.at(i) != int(Backup::SameFolder)) {
            safeIn << withSlash(paths.at(i));
        }
    }
    QCOMPARE(found.copies(), copies);
    QCOMPARE(int(found.folders().size()), folders);
    QCOMPARE(found.folders(), expected);
    QCOMPARE(found.safeIn(), safeIn);
    // Copies counts the devices the folders it copies into are on.
    QCOMPARE(CopyFolders::devicesOf(found.folders()), copies);
    // cleanPath drops a trailing slash, "/." and doubled slashes but doesn't follow links, so a
    // backup set through an alias is named by the alias.
    const QString said =
        note.contains("%1") ? note.arg(QDir::cleanPath(paths.value(0))) : pathOf(note);
    QCOMPARE(FolderWords::note(found), said);
    // Having a sentence isn't enough for an alert: a row whose backups are all OneDisk has a note
    // and still expects false.
    QVERIFY2(FolderWords::alert(found) ==
                 (states.contains(int(Backup::Absent)) || states.contains(int(Backup::SameFolder))),
             "the window's red is not for a backup that gets no copy");
    // Looking makes nothing.
    QVERIFY2(QFileInfo::exists(download) == downloadThere, "the download folder was made");
    for (int i = 0; i < paths.size(); ++i) {
        QVERIFY2(QFileInfo::exists(paths.at(i)) == there.at(i),
                 qPrintable("the backup folder was made: " + paths.at(i)));
    }
}

// A drive plugged in after the setting was read counts from the next look on.
void tst_CopyFolders::lookedAtAgain()
{
    // Only the mount point is made, not the "dives" folder below it, as with a drive that isn't
    // plugged in.
    QVERIFY(run("dir:ROOT/DCIM") && run("dir:ROOT/media/usb"));
    const CopyFolders before(root->path() + "/DCIM", root->path() + "/media/usb/dives");
    QCOMPARE(int(before.backups().value(0).state), int(Backup::Absent));
    QVERIFY(run("dir:ROOT/media/usb/dives"));
    // The object keeps the state found at construction, even though the folder now exists.
    QCOMPARE(int(before.backups().value(0).state), int(Backup::Absent));
    // now() returns the result of a new look. The new folder is under ROOT, on the download
    // folder's device, hence OneDisk: two folders to copy into, though they count as one copy.
    QCOMPARE(int(before.now().backups().value(0).state), int(Backup::OneDisk));
    QCOMPARE(before.now().folders().size(), 2);
}

// Starts a QCoreApplication without a GUI, so the test needs no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CopyFolders)
#include "tst_copyfolders.moc"
