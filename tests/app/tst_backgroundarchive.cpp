/*
 * Checks that a finished download is copied on to an rclone remote in the background, and that
 * cancelling this ends the rclone process. The remote is of rclone's local type, a folder under
 * HOME, so results are read straight from disk. Each test starts with empty download and remote
 * folders, runs a batch through the window, then polls the archive object and the details text
 * while the event loop keeps turning. The cancel test also searches /proc for the rclone child, so
 * it relies on Linux.
 */
#include "BackgroundArchive.h"
#include "BenchWindow.h"
#include "CardWindow.h"
#include "DownloadController.h"
#include "MainWindow.h"
#include "Rclone.h"
#include "Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

using namespace CardWindow;

namespace {
constexpr int BatchWaitMs = 30000;
constexpr int ArchiveWaitMs = 30000;
constexpr int RecordingBytes = 6000;
// At ArchiveLimit this takes well over the time the test waits to cancel.
constexpr int SlowRecordingBytes = 2000000;
// rclone counts this as KiB per second, so 2000000 bytes take about 39 seconds (2000000 / 51200),
// longer than ArchiveWaitMs. The copy is therefore still going when the test cancels it.
const char* const ArchiveLimit = "50k";
const char* const WhyNoRclone =
    "rclone is not installed (Debian's rclone package; scripts/deps.sh installs it)";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pid of a child of this process running "rclone copyto"; 0 when none.
qint64 copyingChild()
{
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        pid.toLongLong(&number);
        // Process directories in /proc have numeric names; entries such as "self" or "sys" are
        // passed over.
        if (!number) {
            continue;
        }
        const QByteArray stat = readAll("/proc/" + pid + "/stat");
        // The program's name stands in parentheses and may itself hold blanks or parentheses, so
        // the split starts after the last one. From "12 (a b) S 45 ..." come "S" and "45", the
        // state and the parent's pid.
        const int close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        const QList<QByteArray> words = readAll("/proc/" + pid + "/cmdline").split('\0');
        // A process that ended since the listing reads as empty and gives a single field, which
        // the size check skips. The words are compared whole, so a path that merely contains
        // "copyto" does not match.
        if (fields.size() > 1 && fields.at(1) == self.toLatin1() && words.contains("copyto")) {
            return pid.toLongLong();
        }
    }
    return 0;
}

// Still a process of some kind (a zombie not reaped counts: its parent left it).
bool processThere(qint64 pid)
{
    return QFile::exists("/proc/" + QString::number(pid));
}
} // namespace

// The archive after a batch, through the window against the bench camera and
// rclone's local remote: the batch's copies go to the remote and are checked
// there, in the background with the window's thread free, and its Cancel
// ends rclone's child.
class tst_BackgroundArchive : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void batchArchivedAndCheckedThere();
    void cancelEndsRclone();

private:
    void writeCard(const QList<QPair<QString, int>>& files);
    bool runBatch();
    BackgroundArchive* archive() const;
    QString details() const;

    Settings initial;
    QString remoteDir;
    QString rcloneConfig;
};

void tst_BackgroundArchive::initTestCase()
{
    // A skip here skips all the tests, and comes before the camera is started.
    if (Rclone::program().isEmpty()) {
        QSKIP(WhyNoRclone);
    }
    QVERIFY2(startCamera(), qPrintable(failure()));
    initial = Settings::current();
    const QString home = qEnvironmentVariable("HOME");
    remoteDir = home + "/remote";
    rcloneConfig = home + "/rclone.conf";
    QFile config(rcloneConfig);
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Makes "team:" followed by a path name a folder on this disk. The text is flushed when config
    // goes out of scope at the function's end.
    config.write("[team]\ntype = local\n");
}

void tst_BackgroundArchive::cleanupTestCase()
{
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

void tst_BackgroundArchive::init()
{
    // Both folders are emptied so that files from an earlier test cannot pass for this one's
    // copies.
    QDir(dcimFolder()).removeRecursively();
    QDir(remoteDir).removeRecursively();
    QVERIFY(QDir().mkpath(remoteDir));
    Settings settings = initial;
    settings.archiveRemote = "team:" + remoteDir;
    settings.archiveRcloneConfig = rcloneConfig;
    Settings::apply(settings);
}

void tst_BackgroundArchive::cleanup()
{
    closeWindow();
    // Also takes back the bandwidth limit that the cancel test sets.
    Settings::apply(initial);
}

void tst_BackgroundArchive::writeCard(const QList<QPair<QString, int>>& files)
{
    QVERIFY(emptyCard());
    for (int i = 0; i < files.size(); ++i) {
        QFile file(cardDir + "/" + files.at(i).first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(files.at(i).second, char('a' + i))),
                 qint64(files.at(i).second));
    }
}

bool tst_BackgroundArchive::runBatch()
{
    QPushButton* download = button(window, "pushButtonDownloadFile");
    download->click();
    // A button still enabled after the click means that no batch started.
    if (download->isEnabled()) {
        return false;
    }
    // Returns at the download's end only. The archive may not have started or may still be
    // running, so callers wait for it themselves.
    return QTest::qWaitFor([download] { return download->isEnabled(); }, BatchWaitMs);
}

BackgroundArchive* tst_BackgroundArchive::archive() const
{
    return window->findChild<DownloadController*>()->archiving();
}

QString tst_BackgroundArchive::details() const
{
    return window->findChild<DownloadController*>()->detailsText();
}

void tst_BackgroundArchive::batchArchivedAndCheckedThere()
{
    writeCard({{"A.MP4", RecordingBytes}, {"B.MP4", RecordingBytes + 1}});
    QVERIFY2(openLinked(), "the window must show and take the link report");
    browseAndSelect({0, 1});
    QVERIFY2(runBatch(), "the batch did not end");
    // Not running is also true before the archive starts; the lines show that it has done
    // something, so both are needed.
    QTRY_VERIFY2_WITH_TIMEOUT(!archive()->running() && !archive()->lines().isEmpty(),
                              qPrintable("the archive did not end: " + details()), ArchiveWaitMs);
    for (const char* name : {"A.MP4", "B.MP4"}) {
        const QByteArray there = readAll(remoteDir + "/" + name);
        // Two missing files would both read as empty and compare equal, hence the check for
        // content.
        QVERIFY2(!there.isEmpty() && there == readAll(dcimFolder() + name),
                 qPrintable(QString(name) + " is not on the remote as stored here"));
        QVERIFY2(details().contains(QString(name) + ": archived and checked"),
                 qPrintable(details()));
    }
    QVERIFY2(details().contains("Archive to team:" + remoteDir + ":"), qPrintable(details()));
    QVERIFY2(details().contains("Archived and checked: 2 of 2"), qPrintable(details()));
    QVERIFY2(QDir(remoteDir + "/ascmhl").entryList({"*.mhl"}, QDir::Files).size() >= 1,
             "the remote folder got no history of its own");
    QVERIFY2(!window->findChild<QLabel*>("labelArchiveProgress")->isVisible(),
             "the archive's progress stayed up after its end");
}

void tst_BackgroundArchive::cancelEndsRclone()
{
    // The limit must be in the settings before the batch, as the archive follows it without a
    // further step from the test.
    Settings settings = Settings::current();
    settings.archiveBwlimit = ArchiveLimit;
    Settings::apply(settings);
    writeCard({{"SLOW.MP4", SlowRecordingBytes}});
    QVERIFY2(openLinked(), "the window must show and take the link report");
    browseAndSelect({0});
    QVERIFY2(runBatch(), "the batch did not end");
    qint64 child = 0;
    // The window's thread runs on while rclone sends: this loop is it.
    QTRY_VERIFY2_WITH_TIMEOUT((child = copyingChild()) != 0, "no rclone copyto was started",
                              ArchiveWaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(
        window->findChild<QLabel*>("labelArchiveProgress")->text().contains("SLOW.MP4"),
        qPrintable("the progress does not name the file: " +
                   window->findChild<QLabel*>("labelArchiveProgress")->text()),
        ArchiveWaitMs);
    QPushButton* cancel = window->findChild<QPushButton*>("pushButtonCancelArchive");
    QVERIFY2(cancel && cancel->isVisible(), "the archive shows no Cancel");
    QElapsedTimer clicked;
    // click() returns only after the directly connected slots have run, so the time measured is
    // how long Cancel kept this thread.
    clicked.start();
    cancel->click();
    QVERIFY2(clicked.elapsed() < Rclone::TerminateGraceMs,
             "Cancel held the window's thread while rclone ended");
    QTRY_VERIFY2_WITH_TIMEOUT(!archive()->running(), "the archive did not end after Cancel",
                              ArchiveWaitMs);
    // Checked once, without polling: when running() turns false the child must already be reaped,
    // as a zombie still has its /proc entry.
    QVERIFY2(!processThere(child), "rclone's child outlived the cancelled archive");
    QVERIFY2(details().contains("The archive was cancelled"), qPrintable(details()));
    // What the cut copy left under the name is gone: the next run sends it whole.
    const QFileInfo there(remoteDir + "/SLOW.MP4");
    // Either outcome is accepted: no file, or one of the full 2000000 bytes in case the copy was
    // complete. Any other size is a partial copy.
    QVERIFY2(!there.exists() || there.size() == SlowRecordingBytes,
             "a cut copy was left on the remote");
    QVERIFY2(!cancel->isVisible(), "Cancel stayed up after the archive ended");
}

// The test class is defined in this .cpp with Q_OBJECT, so its moc output has to be included after
// it.
QTEST_MAIN(tst_BackgroundArchive)
#include "tst_backgroundarchive.moc"
