#include "PartFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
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

// The part file a download writes into: named after the recording and its
// size, kept for a resume, private when the size is not known, and stored
// without ever replacing a file.
class tst_PartFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void resumableKeptAndFound();
    void longNameHashed();
    void removedWhenNothingToResume_data();
    void removedWhenNothingToResume();
    void longerThanTheRecordingStartsAgain();
    void linkNeverFollowed();
    void storeNeverReplaces();
    void fullDisk();
    void missingFolderFails();

private:
    QTemporaryDir root;
    QString folder;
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
}

void tst_PartFile::cleanup()
{
    PartFile::setWriteLimitForTests(-1);
}

void tst_PartFile::resumableKeptAndFound()
{
    {
        PartFile part;
        QVERIFY(part.openResumable(folder, "A.MP4", 10));
        QCOMPARE(part.length(), qint64(0));
        QVERIFY(part.write("0123", 4));
    }
    QCOMPARE(entries(folder), QStringList({".A.MP4.10.part"}));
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
    QVERIFY2(part.endsWith(".123456789.part") && part.startsWith('.'), qPrintable(part));
    QVERIFY2(part != PartFile::resumableName(QString(250, 'm') + ".MP4", 123456789),
             "two long names share a part");
    QCOMPARE(PartFile::resumableName("A.MP4", 5), QString(".A.MP4.5.part"));
    // A private part of such a name fits its folder entry too.
    PartFile priv;
    QVERIFY2(priv.createPrivate(folder, name), qPrintable(QString::number(priv.error())));
    QVERIFY(priv.write("x", 1));
    QCOMPARE(entries(folder).size(), 1);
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
        QCOMPARE(entries(folder).size(), 1);
    }
    QCOMPARE(entries(folder), QStringList());
}

void tst_PartFile::longerThanTheRecordingStartsAgain()
{
    QVERIFY(writeFile(folder + ".A.MP4.4.part", "too many bytes"));
    PartFile part;
    QVERIFY(part.openResumable(folder, "A.MP4", 4));
    QCOMPARE(part.length(), qint64(0));
    QCOMPARE(QFileInfo(folder + ".A.MP4.4.part").size(), qint64(0));
}

void tst_PartFile::linkNeverFollowed()
{
    QVERIFY(writeFile(folder + "elsewhere", "not ours"));
    QVERIFY(QFile::link(folder + "elsewhere", folder + ".A.MP4.10.part"));
    PartFile part;
    QVERIFY2(!part.openResumable(folder, "A.MP4", 10), "opened through a link");
    QCOMPARE(contentOf(folder + "elsewhere"), QByteArray("not ours"));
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
    QCOMPARE(entries(folder), QStringList({"A-1.MP4", "A.MP4"}));
}

void tst_PartFile::fullDisk()
{
    PartFile::setWriteLimitForTests(5);
    PartFile part;
    QVERIFY(part.openResumable(folder, "A.MP4", 10));
    QVERIFY2(!part.write("0123456789", 10), "a full disk took the block");
    QCOMPARE(part.error(), ENOSPC);
    QCOMPARE(part.length(), qint64(5));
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
