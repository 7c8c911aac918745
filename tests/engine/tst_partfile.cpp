#include "PartFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// The part file a download writes into: in the download folder's private
// subfolder, named after the recording and its size, kept for a resume,
// private when the size is not known, and stored without ever replacing a
// file.
class tst_PartFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void resumableKeptAndFound();
    void longNameHashed();
    void removedWhenNothingToResume_data();
    void removedWhenNothingToResume();
    void longerThanTheRecordingStartsAgain();
    void notAPartReplaced_data();
    void notAPartReplaced();
    void cardNamesNeverParts();
    void partsFolderBlocked_data();
    void partsFolderBlocked();
    void storeNeverReplaces();
    void fullDisk();
    void missingFolderFails();
    void truncateKeepsTheFirstBytes();
    void neverPastItsSize();
    void reserveKept_data();
    void reserveKept();
    void freeSpaceLookedAtPerMebibyte();

private:
    QTemporaryDir root;
    QString folder;
    // The parts' folder inside it.
    QString parts;
};

void tst_PartFile::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY(root.isValid());
}

void tst_PartFile::init()
{
    folder = root.path() + "/" + QTest::currentTestFunction() + "-" +
             QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + "/";
    QVERIFY(QDir().mkpath(folder));
    parts = folder + PartFile::FolderName + "/";
}

void tst_PartFile::resumableKeptAndFound()
{
    {
        PartFile part;
        QVERIFY(part.openResumable(folder, "A.MP4", 10));
        QCOMPARE(part.length(), qint64(0));
        QVERIFY(part.write("0123", 4));
    }
    QCOMPARE(entries(folder), QStringList({".partial"}));
    QCOMPARE(entries(parts), QStringList({"A.MP4.10.part"}));
    PartFile again;
    QVERIFY(again.openResumable(folder, "A.MP4", 10));
    QCOMPARE(again.length(), qint64(4));
    QVERIFY(again.write("456789", 6));
    // Another recording of the same name: a part of its own.
    PartFile other;
    QVERIFY(other.openResumable(folder, "A.MP4", 11));
    QCOMPARE(other.length(), qint64(0));
    QCOMPARE(again.store("A.MP4"), PartFile::Store::Stored);
    QCOMPARE(contentOf(folder + "A.MP4"), QByteArray("0123456789"));
    QCOMPARE(entries(folder), QStringList({".partial", "A.MP4"}));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(folder + "A.MP4").constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), int(0666 & ~mask));
}

void tst_PartFile::longNameHashed()
{
    const QString name = QString(250, 'n') + ".MP4";
    const QString part = PartFile::resumableName(name, 123456789);
    QVERIFY2(part.toUtf8().size() <= PartFile::MaxNameBytes, qPrintable(part));
    QVERIFY2(part.endsWith(".123456789.part"), qPrintable(part));
    QVERIFY2(part != PartFile::resumableName(QString(250, 'm') + ".MP4", 123456789),
             "two long names share a part");
    QCOMPARE(PartFile::resumableName("A.MP4", 5), QString("A.MP4.5.part"));
    // A private part of such a name fits its folder entry too.
    PartFile priv;
    QVERIFY2(priv.createPrivate(folder, name), qPrintable(QString::number(priv.error())));
    QVERIFY(priv.write("x", 1));
    QCOMPARE(entries(parts).size(), 1);
}

void tst_PartFile::removedWhenNothingToResume_data()
{
    QTest::addColumn<bool>("sizeKnown");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("size not known") << false << QByteArray("some bytes");
    QTest::newRow("nothing came") << true << QByteArray();
}

void tst_PartFile::removedWhenNothingToResume()
{
    QFETCH(bool, sizeKnown);
    QFETCH(QByteArray, bytes);
    {
        PartFile part;
        QVERIFY(sizeKnown ? part.openResumable(folder, "A.MP4", 99)
                          : part.createPrivate(folder, "A.MP4"));
        QVERIFY(part.write(bytes.constData(), bytes.size()));
        QCOMPARE(entries(parts).size(), 1);
    }
    QCOMPARE(entries(parts), QStringList());
}

void tst_PartFile::longerThanTheRecordingStartsAgain()
{
    QVERIFY(QDir().mkpath(parts));
    QVERIFY(writeFile(parts + "A.MP4.4.part", "too many bytes"));
    PartFile part;
    QVERIFY(part.openResumable(folder, "A.MP4", 4));
    QCOMPARE(part.length(), qint64(0));
    QCOMPARE(QFileInfo(parts + "A.MP4.4.part").size(), qint64(0));
}

void tst_PartFile::notAPartReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a file") << "link";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("named pipe") << "fifo";
}

// Whatever someone left under a part's name in the parts' folder is no part:
// it goes, never followed, and the part is made afresh.
void tst_PartFile::notAPartReplaced()
{
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(parts));
    const QString planted = parts + "A.MP4.10.part";
    QVERIFY(writeFile(folder + "elsewhere", "not ours"));
    if (kind == "link") {
        QVERIFY(QFile::link(folder + "elsewhere", planted));
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(folder + "nowhere", planted));
    } else {
        QVERIFY(::mkfifo(QFile::encodeName(planted).constData(), 0600) == 0);
    }
    PartFile part;
    QVERIFY2(part.openResumable(folder, "A.MP4", 10), qPrintable(QString::number(part.error())));
    QCOMPARE(part.length(), qint64(0));
    QVERIFY(part.write("0123456789", 10));
    const QFileInfo info(planted);
    QVERIFY2(info.isFile() && !info.isSymLink(), "the part is not a plain file of its own");
    QCOMPARE(part.store("A.MP4"), PartFile::Store::Stored);
    QCOMPARE(contentOf(folder + "A.MP4"), QByteArray("0123456789"));
    QCOMPARE(contentOf(folder + "elsewhere"), QByteArray("not ours"));
    QVERIFY2(!QFile::exists(folder + "nowhere"), "a dangling link was followed");
}

// Files in the download folder under a part's name (a card recording called
// so, or the part of an earlier version) are never read, resumed or removed.
void tst_PartFile::cardNamesNeverParts()
{
    QVERIFY(writeFile(folder + "A.MP4.10.part", "0123"));
    QVERIFY(writeFile(folder + ".A.MP4.10.part", "4567"));
    {
        PartFile part;
        QVERIFY(part.openResumable(folder, "A.MP4", 10));
        QCOMPARE(part.length(), qint64(0));
        QVERIFY(part.write("abc", 3));
        part.discard();
    }
    {
        PartFile part;
        QVERIFY(part.createPrivate(folder, "A.MP4"));
        QVERIFY(part.write("abc", 3));
    }
    QCOMPARE(entries(folder), QStringList({".A.MP4.10.part", ".partial", "A.MP4.10.part"}));
    QCOMPARE(contentOf(folder + "A.MP4.10.part"), QByteArray("0123"));
    QCOMPARE(contentOf(folder + ".A.MP4.10.part"), QByteArray("4567"));
    QCOMPARE(entries(parts), QStringList());
}

void tst_PartFile::partsFolderBlocked_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("obstacle");
    const int file = int(PartFile::Obstacle::File);
    const int link = int(PartFile::Obstacle::Link);
    QTest::newRow("a file") << "file" << file;
    QTest::newRow("a link to a folder") << "link" << link;
    QTest::newRow("a dangling link") << "dangling" << link;
}

// Something other than a folder where the parts go: the part fails and says
// what is there; it is never removed, followed or written to.
void tst_PartFile::partsFolderBlocked()
{
    QFETCH(QString, kind);
    QFETCH(int, obstacle);
    const QString elsewhere = root.path() + "/elsewhere-" + kind + "/";
    QVERIFY(QDir().mkpath(elsewhere));
    const QString blocker = folder + PartFile::FolderName;
    if (kind == "file") {
        QVERIFY(writeFile(blocker, "a recording"));
    } else {
        QVERIFY(QFile::link(kind == "link" ? elsewhere : folder + "nowhere", blocker));
    }
    for (const bool known : {true, false}) {
        PartFile part;
        const bool opened =
            known ? part.openResumable(folder, "A.MP4", 10) : part.createPrivate(folder, "A.MP4");
        QVERIFY2(!opened, "a part opened past what stands in the way");
        QCOMPARE(int(part.obstacle()), obstacle);
    }
    QCOMPARE(entries(elsewhere), QStringList());
    QVERIFY2(!QFile::exists(folder + "nowhere"), "a dangling link was followed");
    if (kind == "file") {
        QCOMPARE(contentOf(blocker), QByteArray("a recording"));
    } else {
        QVERIFY(QFileInfo(blocker).isSymLink());
    }
    // Once the folder is there, the same part opens and says no obstacle.
    QVERIFY(QFile::remove(blocker));
    PartFile part;
    QVERIFY(part.openResumable(folder, "A.MP4", 10));
    QCOMPARE(int(part.obstacle()), int(PartFile::Obstacle::None));
}

void tst_PartFile::storeNeverReplaces()
{
    QVERIFY(writeFile(folder + "A.MP4", "the user's"));
    PartFile part;
    QVERIFY(part.openResumable(folder, "A.MP4", 3));
    QVERIFY(part.write("new", 3));
    QCOMPARE(part.store("A.MP4"), PartFile::Store::Taken);
    QCOMPARE(contentOf(folder + "A.MP4"), QByteArray("the user's"));
    QCOMPARE(part.store("A-1.MP4"), PartFile::Store::Stored);
    QCOMPARE(contentOf(folder + "A-1.MP4"), QByteArray("new"));
    QCOMPARE(entries(folder), QStringList({".partial", "A-1.MP4", "A.MP4"}));
    QCOMPARE(entries(parts), QStringList());
}

void tst_PartFile::fullDisk()
{
    TransferOptions fullAtFive;
    fullAtFive.writeLimit = 5;
    PartFile part(fullAtFive);
    QVERIFY(part.openResumable(folder, "A.MP4", 10));
    QVERIFY2(!part.write("0123456789", 10), "a full disk took the block");
    QCOMPARE(part.error(), ENOSPC);
    QCOMPARE(part.length(), qint64(5));
}

void tst_PartFile::truncateKeepsTheFirstBytes()
{
    {
        PartFile part;
        QVERIFY(part.openResumable(folder, "A.MP4", 10));
        QVERIFY(part.write("0123456789", 10));
    }
    PartFile part;
    QVERIFY(part.openResumable(folder, "A.MP4", 10));
    QCOMPARE(part.length(), qint64(10));
    QVERIFY(part.truncate(9));
    QVERIFY2(!part.truncate(10), "a part grew by truncating");
    QVERIFY(part.write("X", 1));
    QCOMPARE(contentOf(parts + "A.MP4.10.part"), QByteArray("012345678X"));
}

// A part limited to its recording's size takes no byte past it: a block
// that would cross the size is refused whole, and says why.
void tst_PartFile::neverPastItsSize()
{
    PartFile part;
    QVERIFY(part.openResumable(folder, "A.MP4", 10));
    part.limitTo(10);
    QVERIFY(part.write("01234567", 8));
    QCOMPARE(part.room(), qint64(2));
    QVERIFY2(!part.write("89X", 3), "a block past the size was taken");
    QCOMPARE(int(part.refusal()), int(PartFile::Refusal::PastSize));
    QCOMPARE(part.length(), qint64(8));
    QVERIFY(part.write("89", 2));
    QCOMPARE(int(part.refusal()), int(PartFile::Refusal::None));
    QVERIFY2(!part.write("X", 1), "a byte past the size was taken");
    QCOMPARE(contentOf(parts + "A.MP4.10.part"), QByteArray("0123456789"));
}

void tst_PartFile::reserveKept_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("reserve");
    const qint64 mib = 1024 * 1024;
    const qint64 gib = 1024 * mib;
    QTest::newRow("small disk: 5 %") << 100 * mib << 5 * mib;
    QTest::newRow("large disk: 1 GiB") << 100 * gib << gib;
    QTest::newRow("20 GiB: both alike") << 20 * gib << gib;
}

// With keepReserve(), writes go on only while the free space stays at or
// above min(1 GiB, 5 % of the file system); the one that would pass below
// is refused as NoRoom, and nothing of it is written.
void tst_PartFile::reserveKept()
{
    QFETCH(qint64, total);
    QFETCH(qint64, reserve);
    const qint64 room = 3 * 1024 * 1024 + 100;
    TransferOptions disk;
    disk.disk = [total, reserve, room] { return TransferOptions::Disk{total, reserve + room}; };
    PartFile part(disk);
    QVERIFY(part.createPrivate(folder, "A.MP4"));
    part.keepReserve();
    const QByteArray block(64 * 1024, 'b');
    while (part.write(block.constData(), block.size())) {
        QVERIFY2(part.length() <= room, "written past the reserve");
    }
    QCOMPARE(int(part.refusal()), int(PartFile::Refusal::NoRoom));
    QCOMPARE(part.error(), ENOSPC);
    QCOMPARE(part.length(), room / block.size() * block.size());
    // The last bytes above the reserve still go.
    const qint64 left = room - part.length();
    QVERIFY(part.write(block.constData(), left));
    QVERIFY2(!part.write("x", 1), "a byte below the reserve was taken");
    QCOMPARE(QFileInfo(QFile::decodeName(part.partPath())).size(), room);
}

// The free space is asked for about once per mebibyte written, not for every
// block: a disk that fills meanwhile is seen at the next look.
void tst_PartFile::freeSpaceLookedAtPerMebibyte()
{
    const qint64 total = 1024LL * 1024 * 1024 * 1024;
    // The disk's figures as the test sets them, read from the part's thread.
    auto available = std::make_shared<std::atomic<qint64>>(total / 2);
    TransferOptions disk;
    disk.disk = [total, available] { return TransferOptions::Disk{total, available->load()}; };
    PartFile part(disk);
    QVERIFY(part.createPrivate(folder, "A.MP4"));
    part.keepReserve();
    const QByteArray block(1024, 'b');
    QVERIFY(part.write(block.constData(), block.size()));
    // Full from here on, but the last look allowed a mebibyte.
    available->store(0);
    while (part.write(block.constData(), block.size())) {
        QVERIFY2(part.length() <= PartFile::FreeSpaceCheckBytes,
                 "the free space was not looked at");
    }
    QCOMPARE(int(part.refusal()), int(PartFile::Refusal::NoRoom));
    QCOMPARE(part.length(), PartFile::FreeSpaceCheckBytes);
}

void tst_PartFile::missingFolderFails()
{
    PartFile part;
    QVERIFY2(!part.openResumable(folder + "missing/", "A.MP4", 3), "opened a file in no folder");
    QCOMPARE(part.error(), ENOENT);
    QCOMPARE(part.store("A.MP4"), PartFile::Store::Failed);
    QCOMPARE(entries(folder), QStringList());
}

QTEST_GUILESS_MAIN(tst_PartFile)
#include "tst_partfile.moc"
