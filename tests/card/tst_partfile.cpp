/*
 * Takes PartFile through create, write and then commit, discard or plain destruction, looking at
 * the folder's names and the target's bytes in between. All tests share one temporary root, but
 * init gives each function and row a subfolder of its own, so a count of entries sees only what
 * that row made.
 */
#include "PartFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Hidden is needed because part files start with a dot and would otherwise go unseen. Sorting by
// name gives lists that can be compared directly.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that cannot be opened gives a marker text, so a failed comparison tells a lost file from
// an empty one.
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

// The temporary file a download writes into: hidden beside its target, gone
// unless committed, and committed over an older copy in one rename.
class tst_PartFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void hiddenBesideTheTarget();
    void goneUnlessCommitted_data();
    void goneUnlessCommitted();
    void commitReplacesTheTarget();
    void flushWithoutCommitDoesNothing();
    void missingFolderFails();

private:
    QTemporaryDir root;
    // Ends in a slash, as the tests append file names to it directly.
    QString folder;
};

void tst_PartFile::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY(root.isValid());
}

void tst_PartFile::init()
{
    // Functions without rows have a null tag, which becomes an empty string. A row gives a name
    // such as "goneUnlessCommitted-left_to_the_destructor/".
    folder = root.path() + "/" + QTest::currentTestFunction() + "-" +
             QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + "/";
    QVERIFY(QDir().mkpath(folder));
}

void tst_PartFile::hiddenBesideTheTarget()
{
    PartFile part;
    QVERIFY(part.create(folder, "A.MP4"));
    const QStringList names = entries(folder);
    QCOMPARE(names.size(), 1);
    // The target's name between a leading dot and six random characters, as in
    // ".A.MP4.k3x9ab.part".
    const QRegularExpression hidden("^\\.A\\.MP4\\.[a-z0-9]{6}\\.part$");
    QVERIFY2(hidden.match(names.first()).hasMatch(), qPrintable(names.first()));
    // absolutePath returns the folder without its final slash, so one is added before comparing.
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(part.partPath())).absolutePath() + "/", folder);

    // A second transfer of the same name gets a file of its own.
    PartFile other;
    QVERIFY(other.create(folder, "A.MP4"));
    QVERIFY2(other.partPath() != part.partPath(), "two part files share a name");
    QCOMPARE(entries(folder).size(), 2);
}

void tst_PartFile::goneUnlessCommitted_data()
{
    QTest::addColumn<bool>("discard");
    QTest::newRow("discarded") << true;
    QTest::newRow("left to the destructor") << false;
}

void tst_PartFile::goneUnlessCommitted()
{
    QFETCH(bool, discard);
    QVERIFY(writeFile(folder + "A.MP4", "older copy"));
    {
        // The enclosing block ends this object's life before the last checks, which in the second
        // row is the only thing that removes the file.
        PartFile part;
        QVERIFY(part.create(folder, "A.MP4"));
        QVERIFY(part.write("new bytes", 9));
        if (discard) {
            part.discard();
            QVERIFY2(entries(folder) == QStringList{"A.MP4"}, "discard left the part file");
            QVERIFY2(!part.commit(), "a discarded file was committed");
        }
    }
    QVERIFY2(entries(folder) == QStringList{"A.MP4"},
             qPrintable("left: " + entries(folder).join(", ")));
    QCOMPARE(contentOf(folder + "A.MP4"), QByteArray("older copy"));
}

void tst_PartFile::commitReplacesTheTarget()
{
    // Longer than the 9 bytes that replace it, so any remainder of the old content would show in
    // the final comparison.
    QVERIFY(writeFile(folder + "A.MP4", "an older, longer copy"));
    PartFile part;
    QVERIFY(part.create(folder, "A.MP4"));
    QVERIFY(part.write("new", 3));
    // An empty write must succeed and add nothing: "new", "" and " bytes" together give "new
    // bytes".
    QVERIFY(part.write("", 0));
    QVERIFY(part.write(" bytes", 6));
    // Until the commit, readers of the target still get the whole older copy.
    QCOMPARE(contentOf(folder + "A.MP4"), QByteArray("an older, longer copy"));
    QVERIFY(part.commit());
    QCOMPARE(entries(folder), QStringList{"A.MP4"});
    QCOMPARE(contentOf(folder + "A.MP4"), QByteArray("new bytes"));
    // Once in place the file is the user's: neither a discard nor the
    // destructor removes it.
    part.discard();
    QVERIFY2(part.flushToDisk(), "the flush of a committed file failed");
    QVERIFY2(part.flushToDisk(), "a second flush must find nothing to do");
    QCOMPARE(contentOf(folder + "A.MP4"), QByteArray("new bytes"));
}

void tst_PartFile::flushWithoutCommitDoesNothing()
{
    PartFile part;
    QVERIFY2(part.flushToDisk(), "nothing to flush is no failure");
    QVERIFY(part.create(folder, "A.MP4"));
    // With a part file open but not committed, the flush reports success and leaves the file where
    // it is.
    QVERIFY(part.flushToDisk());
    QCOMPARE(entries(folder).size(), 1); // still the uncommitted part file
}

void tst_PartFile::missingFolderFails()
{
    PartFile part;
    // create does not make the folder it is given, and the empty listing below also shows that
    // "missing" was not created.
    QVERIFY2(!part.create(folder + "missing/", "A.MP4"), "created a file in no folder");
    QVERIFY(!part.commit());
    QCOMPARE(entries(folder), QStringList());
}

QTEST_GUILESS_MAIN(tst_PartFile)
#include "tst_partfile.moc"
