/*
 * Drives ManifestSafety with real files in temporary folders and checks which state it gives a
 * recording: safe, downloaded or not downloaded. Data rows carry folder names and short step
 * strings; run() turns each step into a file, a manifest or a change to either, below the root
 * that init() makes anew. The steps must come before the ManifestSafety object, which reads the
 * histories when it is made. Further tests check which folders count and how many disks hold the
 * copies. Modification times are set by hand, because the camera's date is compared with them.
 */
#include "DownloadTarget.h"
#include "ManifestFixture.h"
#include "ManifestFolder.h"
#include "ManifestHistory.h"
#include "ManifestSafety.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

// Safe by the manifests: every folder records the recording and still holds
// it as recorded; downloaded when the download folder holds it at all.
class tst_ManifestSafety : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once and init before every data row. The other slots run as tests
    // in the order declared here, and a slot with the ending _data fills the rows for the test of
    // the same name.
    void initTestCase();
    void init();
    void state_data();
    void state();
    void cameraDate_data();
    void cameraDate();
    void folders_data();
    void folders();
    void copiesCountedByDisk_data();
    void copiesCountedByDisk();
    void historyReadWhenMade();

private:
    // The path ends in a slash, so callers append a file name directly. It needs root, which is
    // null until init has run; the _data slots therefore hold bare folder names and leave the
    // paths to the tests.
    QString folderOf(const QString& which) const;
    // Reports failure by its return value: a QVERIFY in here would only leave this helper, and the
    // test would go on with half-made files.
    bool run(const QString& step);

    // Owns the folder of the current row; the folder and all in it are deleted when init puts a
    // new one in its place.
    std::unique_ptr<QTemporaryDir> root;
};

namespace {
// The name the camera gives the recording. The stored copy may bear a numbered form of it, as some
// rows show.
const char Card[] = "F0006.MP4";
constexpr qint64 CameraSize = 100;
// Every file starts with this modification time: a quarter past a whole
// second, so that the manifest writes milliseconds.
const qint64 StoredMs = Q_INT64_C(1767323045250);
// How far a "touch" step moves a file's time. The "+7s" row of cameraDate_data spells the same
// number, so the two must change together.
constexpr qint64 LaterSeconds = 7;

// Splits the milliseconds into seconds and nanoseconds: 1767323045250 becomes 1767323045 s and
// 250000000 ns. Access and modification time get the same value. False when the file is not there.
bool setModified(const QString& path, qint64 ms)
{
    struct timespec times[2];
    times[0].tv_sec = time_t(ms / 1000);
    times[0].tv_nsec = long(ms % 1000) * 1000000L;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The camera's date of the recording, which the download gave each copy.
QDateTime storedDate()
{
    return QDateTime::fromMSecsSinceEpoch(StoredMs);
}

// The reverse of setModified: nanoseconds are cut down to milliseconds, so a time set there reads
// back the same. Gives -1 when the file can't be examined.
qint64 modifiedMs(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}
} // namespace

// When this check fails, Qt Test runs none of the tests, so no file is written outside the
// isolated environment.
void tst_ManifestSafety::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

// Both folders are made for every row, even one that uses only "main", and start empty, so nothing
// a former row wrote can decide the result.
void tst_ManifestSafety::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY2(root->isValid(), "no temporary folder");
    QVERIFY(QDir(root->path()).mkpath("main"));
    QVERIFY(QDir(root->path()).mkpath("backup"));
}

QString tst_ManifestSafety::folderOf(const QString& which) const
{
    return root->path() + "/" + which + "/";
}

// Steps: "write:FOLDER:NAME=SIZE", "record:FOLDER", "grow:FOLDER:NAME" (a
// byte more, the time kept), "touch:FOLDER:NAME" (later, the bytes kept),
// "remove:FOLDER:NAME", "fail:FOLDER:NAME" (a later generation finds it
// changed), "break:FOLDER" (a chain no reader takes).
bool tst_ManifestSafety::run(const QString& step)
{
    // A colon parts the fields and an equals sign parts name from size, so neither may occur in a
    // file name. "write:main:F0006.MP4=100" gives "write", "main" and "F0006.MP4=100". A field
    // left out reads as an empty string through value().
    const QStringList parts = step.split(':');
    const QString folder = folderOf(parts.value(1));
    const QString what = parts.value(0);
    if (what == "write") {
        const QStringList file = parts.value(2).split('=');
        const QString path = folder + file.value(0);
        return TestEnvironment::writeFile(path, QByteArray(file.value(1).toInt(), 'k')) &&
               setModified(path, StoredMs);
    }
    if (what == "record") {
        return ManifestFixture::record(folder);
    }
    if (what == "break") {
        return TestEnvironment::writeFile(folder + ManifestHistory::FolderName + "/" +
                                              ManifestHistory::ChainName,
                                          "<ascmhldirectory");
    }
    const QString path = folder + parts.value(2);
    if (what == "grow") {
        // Taken before the write, which would move it: only the size may differ afterwards, so
        // that the row tests the size alone.
        const qint64 before = modifiedMs(path);
        QFile file(path);
        // The file is closed before its time is put back. The byte may still sit in QFile's
        // buffer, and writing it out later would set the modification time to now.
        return file.open(QIODevice::Append) && file.write("k") == 1 &&
               (file.close(), setModified(path, before));
    }
    if (what == "touch") {
        return setModified(path, modifiedMs(path) + LaterSeconds * 1000);
    }
    if (what == "remove") {
        return QFile::remove(path);
    }
    if (what == "fail") {
        ManifestFolder manifest = ManifestFolder::open(folder);
        // Null when the name was never recorded, so "record" must come first. Path, size and time
        // are taken over from that record; the failed action and a made-up hash are what is new,
        // and the file itself stays untouched.
        const ManifestRecord* last = manifest.recordOf(parts.value(2));
        return last != nullptr &&
               manifest.record(last->path, last->size, last->lastModified,
                               QStringLiteral("0123456789abcdef"), ManifestRecord::Action::Failed,
                               QDateTime::currentDateTime()) &&
               manifest.commit();
    }
    // An unknown step fails the row, so a misspelt one can't pass unnoticed.
    return false;
}

// Each row gives the folders to ask about, the steps that prepare them and the state expected for
// Card with CameraSize and the stored date. States travel as int, and the tests cast the answers
// to match.
void tst_ManifestSafety::state_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("state");

    const QStringList one{"main"};
    const QStringList two{"main", "backup"};
    const int safe = int(ManifestSafety::State::Safe);
    const int downloaded = int(ManifestSafety::State::Downloaded);
    const int notDownloaded = int(ManifestSafety::State::NotDownloaded);
    // Becomes "write:main:F0006.MP4=100".
    const QString mainFile = QString("write:main:%1=%2").arg(Card).arg(CameraSize);
    const QString backupFile = QString("write:backup:%1=%2").arg(Card).arg(CameraSize);

    QTest::newRow("recorded and intact") << one << QStringList{mainFile, "record:main"} << safe;
    QTest::newRow("recorded and intact in both")
        << two << QStringList{mainFile, backupFile, "record:main", "record:backup"} << safe;
    // Both folders hold the file here, yet one manifest is missing, which is enough to lose the
    // safe state.
    QTest::newRow("recorded in the download folder only")
        << two << QStringList{mainFile, backupFile, "record:main"} << downloaded;
    QTest::newRow("recorded in the backup only")
        << two << QStringList{mainFile, backupFile, "record:backup"} << downloaded;
    QTest::newRow("missing from the backup")
        << two
        << QStringList{mainFile, backupFile, "record:main", "record:backup",
                       QString("remove:backup:%1").arg(Card)}
        << downloaded;
    // The file now has 101 bytes where the camera names 100, so it no longer counts as this
    // recording, although its name and time still fit.
    QTest::newRow("grown since") << one
                                 << QStringList{mainFile, "record:main",
                                                QString("grow:main:%1").arg(Card)}
                                 << notDownloaded;
    // The size still fits and the record still has the camera's date, but the file is 7 seconds
    // later than recorded: downloaded, no longer safe.
    QTest::newRow("modified since")
        << one << QStringList{mainFile, "record:main", QString("touch:main:%1").arg(Card)}
        << downloaded;
    QTest::newRow("modified in the backup since")
        << two
        << QStringList{mainFile, backupFile, "record:main", "record:backup",
                       QString("touch:backup:%1").arg(Card)}
        << downloaded;
    QTest::newRow("removed since")
        << one << QStringList{mainFile, "record:main", QString("remove:main:%1").arg(Card)}
        << notDownloaded;
    QTest::newRow("found changed by a later check")
        << one << QStringList{mainFile, "record:main", QString("fail:main:%1").arg(Card)}
        << downloaded;
    // Name, time and record agree with each other, but 99 bytes are not the camera's 100, so this
    // is another recording's copy.
    QTest::newRow("recorded with another size")
        << one
        << QStringList{QString("write:main:%1=%2").arg(Card).arg(CameraSize - 1), "record:main"}
        << notDownloaded;
    // A namesake of another size took the card name: the recording went beside it.
    QTest::newRow("numbered name recorded")
        << one
        << QStringList{QString("write:main:%1=%2").arg(Card).arg(CameraSize - 1),
                       QString("write:main:%1=%2")
                           .arg(DownloadTarget::numbered(Card, 2))
                           .arg(CameraSize),
                       QString("write:main:%1=%2")
                           .arg(DownloadTarget::numbered(Card, 1))
                           .arg(CameraSize + 1),
                       "record:main"}
        << safe;
    QTest::newRow("unreadable history")
        << one << QStringList{mainFile, "record:main", "break:main"} << downloaded;
    QTest::newRow("unreadable history in the backup")
        << two << QStringList{mainFile, backupFile, "record:main", "record:backup", "break:backup"}
        << downloaded;
    QTest::newRow("same size, no manifest") << one << QStringList{mainFile} << downloaded;
    QTest::newRow("nothing there") << two << QStringList() << notDownloaded;
}

// The object is made after all steps have run, since it would not notice a manifest written later.
void tst_ManifestSafety::state()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, steps);
    QFETCH(int, state);
    for (const QString& step : steps) {
        QVERIFY2(run(step), qPrintable("step " + step + " failed"));
    }
    QStringList paths;
    for (const QString& folder : folders) {
        paths << folderOf(folder);
    }
    const ManifestSafety safety(paths);
    // The folders are on one disk: one copy, and said so.
    QCOMPARE(safety.folderCount(), 1);
    // True only for rows with two folders: a single folder has nothing to share its disk with.
    QCOMPARE(safety.copiesShareDisk(), folders.size() > 1);
    QCOMPARE(int(safety.stateOf(Card, CameraSize, storedDate())), state);
    QVERIFY2(safety.isSafe(Card, CameraSize, storedDate()) ==
                 (state == int(ManifestSafety::State::Safe)),
             "isSafe disagrees with the state");
    // A size the camera did not give (or gave as 0) matches nothing.
    QCOMPARE(int(safety.stateOf(Card, 0, storedDate())), int(ManifestSafety::State::NotDownloaded));
    QCOMPARE(int(safety.stateOf(Card, -1, storedDate())),
             int(ManifestSafety::State::NotDownloaded));
}

void tst_ManifestSafety::cameraDate_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("camera"); // the camera's date, from the files' own
    QTest::addColumn<int>("state");

    const int safe = int(ManifestSafety::State::Safe);
    const int downloaded = int(ManifestSafety::State::Downloaded);
    const int notDownloaded = int(ManifestSafety::State::NotDownloaded);
    const QString mainFile = QString("write:main:%1=%2").arg(Card).arg(CameraSize);
    const QStringList recorded{mainFile, "record:main"};
    // The files keep their time to the millisecond, the rule to the second.
    QTest::newRow("the same second") << recorded << "+700ms" << safe;
    QTest::newRow("a second later: another recording") << recorded << "+1s" << notDownloaded;
    QTest::newRow("a day later: another recording") << recorded << "+1d" << notDownloaded;
    QTest::newRow("a second earlier: another recording") << recorded << "-1s" << notDownloaded;
    // Name and size alone never say which recording it is.
    QTest::newRow("no date") << recorded << "none" << downloaded;
    QTest::newRow("no date, not recorded") << QStringList{mainFile} << "none" << downloaded;
    // The copy of the new recording beside the old one's.
    QTest::newRow("the later one stored beside")
        << QStringList{mainFile, "record:main",
                       QString("write:main:%1=%2")
                           .arg(DownloadTarget::numbered(Card, 1))
                           .arg(CameraSize),
                       QString("touch:main:%1").arg(DownloadTarget::numbered(Card, 1)),
                       "record:main"}
        << "+7s" << safe;
    // The files are those of the row above; only the camera's date differs. With "+0ms" the file
    // under the plain name fits, with "+7s" the numbered one did.
    QTest::newRow("the earlier one beside the later")
        << QStringList{mainFile, "record:main",
                       QString("write:main:%1=%2")
                           .arg(DownloadTarget::numbered(Card, 1))
                           .arg(CameraSize),
                       QString("touch:main:%1").arg(DownloadTarget::numbered(Card, 1)),
                       "record:main"}
        << "+0ms" << safe;
    // A recording named as the history's folder: beside it, there or not.
    QTest::newRow("named as the history, beside it")
        << QStringList{"write:main:ascmhl-1=100", "record:main"} << "+0ms@ascmhl" << safe;
}

// A stored copy stands for a recording only with the camera's date of it, to
// the second, as the modification time of the record and of the file.
void tst_ManifestSafety::cameraDate()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, camera);
    QFETCH(int, state);
    for (const QString& step : steps) {
        QVERIFY2(run(step), qPrintable("step " + step + " failed"));
    }
    // The column reads OFFSET or OFFSET@NAME: "+0ms@ascmhl" asks for a recording called "ascmhl"
    // with the stored date, and "+1s" asks for Card.
    const QString name = camera.contains('@') ? camera.section('@', 1) : QString(Card);
    const QString offset = camera.section('@', 0, 0);
    QDateTime date;
    // "ms" has to be tested before "s", as "+700ms" ends in both. The sign stays in the number, so
    // "-1s" goes back by one second.
    if (offset.endsWith("ms")) {
        date = storedDate().addMSecs(offset.chopped(2).toLongLong());
    } else if (offset.endsWith("d")) {
        date = storedDate().addDays(offset.chopped(1).toLongLong());
    } else if (offset.endsWith("s")) {
        date = storedDate().addSecs(offset.chopped(1).toLongLong());
    }
    // "none" leaves the date invalid on purpose, to stand for a camera that gave none. Any other
    // text without a known unit stops the row here.
    QVERIFY2(offset == "none" || date.isValid(), qPrintable("no date in " + camera));
    const ManifestSafety safety({folderOf("main")});
    QCOMPARE(int(safety.stateOf(name, CameraSize, date)), state);
    QVERIFY2(safety.isSafe(name, CameraSize, date) == (state == int(ManifestSafety::State::Safe)),
             "isSafe disagrees with the state");
}

// The third column is the expected list, in order: download folder first, each with a slash at its
// end even where the input, like "backup", has none.
void tst_ManifestSafety::folders_data()
{
    // Under the test's root: "main" and "backup" are there, "usb" is not.
    QTest::addColumn<QString>("download");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QStringList>("folders");

    QTest::newRow("download only") << "main/" << QString() << QStringList{"main/"};
    QTest::newRow("both") << "main/"
                          << "backup" << QStringList{"main/", "backup/"};
    QTest::newRow("backup is the download folder") << "main/"
                                                   << "main" << QStringList{"main/"};
    QTest::newRow("backup is the download folder, spelt otherwise")
        << "main/"
        << "./main/" << QStringList{"main/"};
    // A drive not plugged in gets no copy.
    QTest::newRow("backup not there") << "main/"
                                      << "usb/DCIM" << QStringList{"main/"};
    // The backup folder exists here, but without a download folder the list stays empty.
    QTest::newRow("no download folder") << QString() << "backup" << QStringList();
}

void tst_ManifestSafety::folders()
{
    QFETCH(QString, download);
    QFETCH(QString, backup);
    QFETCH(QStringList, folders);
    const QString at = root->path() + "/";
    QStringList expected;
    for (const QString& folder : folders) {
        expected << at + folder;
    }
    // An empty setting is passed on as it is. With the root put before it, it would name the root
    // folder, which exists, and no longer mean "not set".
    QCOMPARE(ManifestSafety::folders(download.isEmpty() ? download : at + download,
                                     backup.isEmpty() ? backup : at + backup),
             expected);
}

void tst_ManifestSafety::copiesCountedByDisk_data()
{
    QTest::addColumn<bool>("otherDisk"); // the backup on another device
    QTest::addColumn<bool>("link");      // the backup a link to the download folder
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("shareDisk");

    QTest::newRow("two folders, two disks") << true << false << 2 << false;
    QTest::newRow("two folders, one disk") << false << false << 1 << true;
    QTest::newRow("one folder by two names") << false << true << 1 << true;
}

// A recording verified in every folder has as many copies as the folders
// have disks: the one disk lost takes both copies with it.
void tst_ManifestSafety::copiesCountedByDisk()
{
    QFETCH(bool, otherDisk);
    QFETCH(bool, link);
    QFETCH(int, copies);
    QFETCH(bool, shareDisk);
    // Declared outside the block that fills it: the folder is deleted with this object and must
    // last until the checks at the end.
    std::unique_ptr<QTemporaryDir> elsewhere;
    QString backup = folderOf("backup");
    if (otherDisk) {
        const QString device = TestEnvironment::otherDevice(root->path());
        if (device.isEmpty()) {
            QSKIP("no folder on another device than the temporary folder's (/dev/shm)");
        }
        elsewhere = std::make_unique<QTemporaryDir>(device + "/kelpy-XXXXXX");
        QVERIFY(elsewhere->isValid());
        backup = elsewhere->path() + "/";
    }
    if (link) {
        // The path handed on ends in a slash like the others, while the link itself has to be
        // created under a name without one.
        backup = root->path() + "/alias/";
        QVERIFY(QFile::link(folderOf("main"), root->path() + "/alias"));
    }
    const QString file = QString("%1=%2").arg(Card).arg(CameraSize);
    QVERIFY(run("write:main:" + file) && run("record:main"));
    // Through the link the backup already shows the file and manifest of "main". Otherwise both
    // are made here directly, because run() reaches only folders below root and the backup may lie
    // on another device.
    if (!link) {
        const QString path = backup + Card;
        QVERIFY(TestEnvironment::writeFile(path, QByteArray(CameraSize, 'k')) &&
                setModified(path, StoredMs) && ManifestFixture::record(backup));
    }
    const ManifestSafety safety({folderOf("main"), backup});
    QVERIFY2(safety.isSafe(Card, CameraSize, storedDate()),
             "the recording is not safe in both folders");
    QCOMPARE(safety.folderCount(), copies);
    QCOMPARE(safety.copiesShareDisk(), shareDisk);
}

// The histories are read when the object is made: one made before the
// manifest was written still answers by what it read.
void tst_ManifestSafety::historyReadWhenMade()
{
    QVERIFY(run(QString("write:main:%1=%2").arg(Card).arg(CameraSize)));
    // Made while the file is there but not yet recorded; the record step below must leave its
    // answer unchanged.
    const ManifestSafety before({folderOf("main")});
    QVERIFY(run("record:main"));
    QVERIFY2(!before.isSafe(Card, CameraSize, storedDate()), "the history was read again");
    QVERIFY2(ManifestSafety({folderOf("main")}).isSafe(Card, CameraSize, storedDate()),
             "a fresh object does not see the manifest");
}

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_ManifestSafety)
#include "tst_manifestsafety.moc"
