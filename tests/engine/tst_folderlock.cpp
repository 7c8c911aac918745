#include "FolderLock.h"
#include "PartFile.h"
#include "TimeBound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// How long the parent waits for the child's word that it holds the lock.
constexpr int ChildReadyMs = 5000;
// Far longer than a take that does not wait lasts.
constexpr std::chrono::milliseconds LockBound(5000);
} // namespace

// One writer per download folder: the lock in the parts' folder refuses a
// second holder and is taken over once its holder has died.
class tst_FolderLock : public QObject
{
    Q_OBJECT

private slots:
    void secondHolderRefused();
    void deadHolderTakenOver();
    void obstacleInPartsPlace_data();
    void obstacleInPartsPlace();
    void madeWhereMissing();
};

void tst_FolderLock::secondHolderRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FolderLock first;
    FolderLock second;
    QCOMPARE(first.take(dir.path() + "/"), FolderLock::Take::Taken);
    QVERIFY(first.held());
    QVERIFY2(QFileInfo(FolderLock::path(dir.path())).isDir(), "the parts' folder was not made");
    QVERIFY2(QDir(FolderLock::path(dir.path()))
                 .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             "the lock left a file among the parts");
    // The same folder named without its trailing slash is the same lock.
    QCOMPARE(second.take(dir.path()), FolderLock::Take::HeldByAnother);
    QVERIFY2(!second.held(), "a refused take must hold nothing");
    first.release();
    QVERIFY(!first.held());
    QCOMPARE(second.take(dir.path()), FolderLock::Take::Taken);
    {
        // The destructor lets it go as release() does.
        FolderLock third;
        QCOMPARE(third.take(dir.path()), FolderLock::Take::HeldByAnother);
    }
    second.release();
    {
        FolderLock third;
        QCOMPARE(third.take(dir.path()), FolderLock::Take::Taken);
    }
    QCOMPARE(first.take(dir.path()), FolderLock::Take::Taken);
}

void tst_FolderLock::deadHolderTakenOver()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        FolderLock lock;
        const char word = lock.take(dir.path()) == FolderLock::Take::Taken ? 'y' : 'n';
        (void)!::write(ready[1], &word, 1);
        // Held until killed: the lock is never released by the child itself.
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char word = 0;
    QElapsedTimer waited;
    waited.start();
    const ssize_t got = ::read(ready[0], &word, 1);
    ::close(ready[0]);
    QVERIFY2(got == 1 && word == 'y', "the child did not take the lock");
    QVERIFY(waited.elapsed() < ChildReadyMs);

    FolderLock mine;
    QCOMPARE(mine.take(dir.path()), FolderLock::Take::HeldByAnother);
    QVERIFY(::kill(child, SIGKILL) == 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(mine.take(dir.path()), FolderLock::Take::Taken);
}

void tst_FolderLock::obstacleInPartsPlace_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("file") << "file";
    QTest::newRow("link") << "link";
    QTest::newRow("FIFO") << "fifo";
}

// A file, a FIFO or a link where the parts' folder goes: no lock, no wait,
// and nothing made through the link.
void tst_FolderLock::obstacleInPartsPlace()
{
    QFETCH(QString, obstacle);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    const QString parts = dir.path() + "/" + PartFile::FolderName;
    if (obstacle == "link") {
        QVERIFY(QFile::link(elsewhere.path(), parts));
    } else if (obstacle == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(parts).constData(), 0600), 0);
    } else {
        QFile file(parts);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    auto lock = std::make_shared<FolderLock>();
    const QString folder = dir.path();
    FolderLock::Take taken = FolderLock::Take::Taken;
    QVERIFY2(TimeBound::run(
                 LockBound, [lock, folder]() { return lock->take(folder); }, taken),
             "the lock waits on what stands in the parts' place");
    QCOMPARE(taken, FolderLock::Take::Failed);
    QVERIFY(!lock->held());
    QVERIFY2(QDir(elsewhere.path()).isEmpty(), "a lock was made through the link");
}

void tst_FolderLock::madeWhereMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/new/DCIM";
    FolderLock lock;
    QCOMPARE(lock.take(folder), FolderLock::Take::Taken);
    QVERIFY(QFileInfo(folder + "/" + PartFile::FolderName).isDir());
    QCOMPARE(FolderLock().take(QString()), FolderLock::Take::Failed);
}

QTEST_GUILESS_MAIN(tst_FolderLock)
#include "tst_folderlock.moc"
