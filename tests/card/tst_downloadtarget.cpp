/*
 * Checks how DownloadTarget::choose answers for a folder that already holds files, links or
 * folders, and how DownloadTarget::numbered builds the names it can fall back on. choose gets a
 * folder, the camera's name and the camera's size, and gives a kind with a local name. Each row
 * fills a temporary folder of its own from short text entries, so rows do not affect each other.
 */
#include "DownloadTarget.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QtTest>

// The local name rules: what counts as downloaded, and which free name a
// recording takes beside a namesake.
class tst_DownloadTarget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choose_data();
    void choose();
    void noRoomForASuffix();
    void numbered_data();
    void numbered();
};

void tst_DownloadTarget::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_DownloadTarget::choose_data()
{
    QTest::addColumn<QStringList>("present"); // "name=size", "name>" a link, "name/" a folder
    QTest::addColumn<qint64>("cameraSize");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("localName");

    // Held as int because the kind column is int, and QtTest requires each streamed value to have
    // exactly its column's type.
    const int fetch = DownloadTarget::Fetch;
    const int already = DownloadTarget::AlreadyDownloaded;
    QTest::newRow("empty folder") << QStringList() << qint64(100) << fetch << "A.MP4";
    QTest::newRow("same size") << QStringList{"A.MP4=100"} << qint64(100) << already << "A.MP4";
    // Zero is a size like any other here: 0 bytes wanted and 0 bytes found count as downloaded.
    QTest::newRow("empty recording, empty file")
        << QStringList{"A.MP4=0"} << qint64(0) << already << "A.MP4";
    QTest::newRow("other size") << QStringList{"A.MP4=99"} << qint64(100) << fetch << "A-1.MP4";
    // A namesake of another size does not end the search: A.MP4 has 99 bytes, but A-1.MP4 has the
    // wanted 100 and is taken as the earlier download.
    QTest::newRow("stored beside before")
        << QStringList{"A.MP4=99", "A-1.MP4=100"} << qint64(100) << already << "A-1.MP4";
    QTest::newRow("two namesakes")
        << QStringList{"A.MP4=99", "A-1.MP4=98"} << qint64(100) << fetch << "A-2.MP4";
    // A size of -1 matches no file, so the recording is fetched beside the one that is there.
    QTest::newRow("size not known yet")
        << QStringList{"A.MP4=100"} << qint64(-1) << fetch << "A-1.MP4";
    // The link leads to a file of exactly 100 bytes, the wanted size, so following it would
    // wrongly give AlreadyDownloaded.
    QTest::newRow("a link is never followed")
        << QStringList{"A.MP4>"} << qint64(100) << fetch << "A-1.MP4";
    QTest::newRow("a folder") << QStringList{"A.MP4/"} << qint64(0) << fetch << "A-1.MP4";
}

void tst_DownloadTarget::choose()
{
    QFETCH(QStringList, present);
    QFETCH(qint64, cameraSize);
    QFETCH(int, kind);
    QFETCH(QString, localName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";
    // The target for the link entries, under a name that no row asks for.
    QFile aim(folder + "aim");
    QVERIFY(aim.open(QIODevice::WriteOnly));
    aim.write(QByteArray(100, 'x'));
    aim.close();
    for (const QString& entry : present) {
        if (entry.endsWith('>')) {
            QVERIFY(QFile::link(folder + "aim", folder + entry.chopped(1)));
        } else if (entry.endsWith('/')) {
            QVERIFY(QDir().mkdir(folder + entry.chopped(1)));
        } else {
            const QStringList parts = entry.split('=');
            // "A.MP4=99" becomes a file of 99 bytes. It is closed at the end of this block, so the
            // full size is on disk before choose looks.
            QFile file(folder + parts.at(0));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(parts.at(1).toInt(), 'r'));
        }
    }
    const DownloadTarget target = DownloadTarget::choose(folder, "A.MP4", cameraSize);
    QCOMPARE(int(target.kind), kind);
    QCOMPARE(target.localName, localName);
}

// A namesake of a name that leaves no room for a suffix: no free name, said
// so, rather than a name the folder cannot take.
void tst_DownloadTarget::noRoomForASuffix()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 251 letters and ".MP4" make 255 characters, the longest name common Linux file systems take;
    // with "-1" it would be 257.
    const QString name = QString(251, 'n') + ".MP4";
    QFile file(dir.path() + "/" + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("another size");
    file.close();
    const DownloadTarget target = DownloadTarget::choose(dir.path() + "/", name, 100);
    QCOMPARE(int(target.kind), int(DownloadTarget::NoFreeName));
    // The file holds 12 bytes, so asking for 12 finds the download under its own name and no
    // suffix is needed; asking for 100 above does need one.
    QCOMPARE(int(DownloadTarget::choose(dir.path() + "/", name, 12).kind),
             int(DownloadTarget::AlreadyDownloaded));
}

void tst_DownloadTarget::numbered_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("result");
    QTest::newRow("as it is") << "F0006.MP4" << 0 << "F0006.MP4";
    QTest::newRow("before the extension") << "F0006.MP4" << 1 << "F0006-1.MP4";
    // Only the last dot starts the extension: "a.b.MP4" with 12 becomes "a.b-12.MP4".
    QTest::newRow("last dot") << "a.b.MP4" << 12 << "a.b-12.MP4";
    QTest::newRow("no extension") << "CLIP" << 2 << "CLIP-2";
    // A dot at the very start marks a hidden file, not an extension, so the number goes to the
    // end.
    QTest::newRow("hidden, no extension") << ".CLIP" << 3 << ".CLIP-3";
}

void tst_DownloadTarget::numbered()
{
    QFETCH(QString, name);
    QFETCH(int, n);
    QFETCH(QString, result);
    QCOMPARE(DownloadTarget::numbered(name, n), result);
}

QTEST_GUILESS_MAIN(tst_DownloadTarget)
#include "tst_downloadtarget.moc"
