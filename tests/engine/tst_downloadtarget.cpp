#include "DownloadFolder.h"
#include "DownloadTarget.h"
#include "ManifestFixture.h"
#include "PartFile.h"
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
    void partsFolderIsANamesake();
    void holdsNeverAnInformationZero();
    void chooseByRecord_data();
    void chooseByRecord();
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
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("localName");

    const int fetch = DownloadTarget::Fetch;
    const int already = DownloadTarget::AlreadyDownloaded;
    const int info = DownloadTarget::Information;
    const int reply = DownloadTarget::Reply;
    QTest::newRow("empty folder") << QStringList() << qint64(100) << info << fetch << "A.MP4";
    QTest::newRow("same size") << QStringList{"A.MP4=100"} << qint64(100) << info << already
                               << "A.MP4";
    // The information's 0 says nothing: an empty file there is not the recording.
    QTest::newRow("information's 0, empty file")
        << QStringList{"A.MP4=0"} << qint64(0) << info << fetch << "A-1.MP4";
    QTest::newRow("information's 0, empty file beside")
        << QStringList{"A.MP4=7", "A-1.MP4=0"} << qint64(0) << info << fetch << "A-2.MP4";
    // The reply to this download said 0: an empty file is that recording.
    QTest::newRow("reply's 0, empty file")
        << QStringList{"A.MP4=0"} << qint64(0) << reply << already << "A.MP4";
    QTest::newRow("reply's length")
        << QStringList{"A.MP4=100"} << qint64(100) << reply << already << "A.MP4";
    QTest::newRow("other size") << QStringList{"A.MP4=99"} << qint64(100) << info << fetch
                                << "A-1.MP4";
    QTest::newRow("stored beside before")
        << QStringList{"A.MP4=99", "A-1.MP4=100"} << qint64(100) << info << already << "A-1.MP4";
    QTest::newRow("two namesakes")
        << QStringList{"A.MP4=99", "A-1.MP4=98"} << qint64(100) << info << fetch << "A-2.MP4";
    QTest::newRow("size not known yet")
        << QStringList{"A.MP4=100"} << qint64(-1) << info << fetch << "A-1.MP4";
    QTest::newRow("a link is never followed")
        << QStringList{"A.MP4>"} << qint64(100) << info << fetch << "A-1.MP4";
    QTest::newRow("a folder") << QStringList{"A.MP4/"} << qint64(0) << reply << fetch << "A-1.MP4";
}

void tst_DownloadTarget::choose()
{
    QFETCH(QStringList, present);
    QFETCH(qint64, cameraSize);
    QFETCH(int, source);
    QFETCH(int, kind);
    QFETCH(QString, localName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";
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
            QFile file(folder + parts.at(0));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(parts.at(1).toInt(), 'r'));
        }
    }
    const DownloadTarget target =
        DownloadTarget::choose(folder, "A.MP4", cameraSize, DownloadTarget::SizeSource(source));
    QCOMPARE(int(target.kind), kind);
    QCOMPARE(target.localName, localName);
}

// A namesake of a name that leaves no room for a suffix: no free name, said
// so, rather than a name the folder cannot take.
void tst_DownloadTarget::noRoomForASuffix()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QString(251, 'n') + ".MP4";
    QFile file(dir.path() + "/" + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("another size");
    file.close();
    const DownloadTarget target = DownloadTarget::choose(dir.path() + "/", name, 100);
    QCOMPARE(int(target.kind), int(DownloadTarget::NoFreeName));
    QCOMPARE(int(DownloadTarget::choose(dir.path() + "/", name, 12).kind),
             int(DownloadTarget::AlreadyDownloaded));
}

// A card recording named as the parts' folder is stored beside it, as
// beside any namesake of another kind.
void tst_DownloadTarget::partsFolderIsANamesake()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";
    QVERIFY(QDir().mkdir(folder + PartFile::FolderName));
    const DownloadTarget target = DownloadTarget::choose(folder, PartFile::FolderName, 100);
    QCOMPARE(int(target.kind), int(DownloadTarget::Fetch));
    QCOMPARE(target.localName, QString(".partial-1"));
}

// The delete's question asks DownloadFolder::holds: an empty file is never
// taken for a recording whose information says 0, and a file of the exact
// size counts only as the folder's manifest records it.
void tst_DownloadTarget::holdsNeverAnInformationZero()
{
    const QString folder = TestEnvironment::downloadFolder();
    QVERIFY2(folder.startsWith(qEnvironmentVariable("HOME")), qPrintable(folder));
    QVERIFY(QDir().mkpath(folder));
    QFile empty(folder + "A.MP4");
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile sized(folder + "B.MP4");
    QVERIFY(sized.open(QIODevice::WriteOnly));
    QCOMPARE(sized.write("12345"), qint64(5));
    sized.close();
    // The camera's date: the one the download gave the copy.
    const QDateTime dated = QFileInfo(folder + "B.MP4").lastModified();
    QVERIFY2(!DownloadFolder::holds(folder, "B.MP4", 5, dated),
             "a file of the exact size that no manifest records counts");
    QVERIFY2(ManifestFixture::record(folder, {"A.MP4", "B.MP4"}), "the manifest was not written");
    QVERIFY2(!DownloadFolder::holds(folder, "A.MP4", 0, QFileInfo(folder + "A.MP4").lastModified()),
             "an empty file counts as a recording of size 0");
    QVERIFY2(DownloadFolder::holds(folder, "B.MP4", 5, dated), "a recorded file does not count");
    QVERIFY(!DownloadFolder::holds(folder, "B.MP4", 4, dated));
    QVERIFY2(!DownloadFolder::holds(folder, "B.MP4", 5, dated.addDays(1)),
             "the copy of a recording of another date counts");
    QVERIFY2(!DownloadFolder::holds(folder, "B.MP4", 5, QDateTime()),
             "a recording of no date counts by its name and size alone");
}

void tst_DownloadTarget::chooseByRecord_data()
{
    QTest::addColumn<bool>("recorded"); // the manifest records A.MP4 as it is
    QTest::addColumn<QStringList>("passed");
    QTest::addColumn<int>("camera"); // the camera's date: seconds after the file's; -1 none
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("local");
    QTest::newRow("recorded") << true << QStringList() << 0
                              << int(DownloadTarget::AlreadyDownloaded) << "A.MP4";
    QTest::newRow("not recorded: to be compared")
        << false << QStringList() << 0 << int(DownloadTarget::Compare) << "A.MP4";
    QTest::newRow("passed over: the next name")
        << true << QStringList{"A.MP4"} << 0 << int(DownloadTarget::Fetch) << "A-1.MP4";
    // Another camera date: another recording of that name and size.
    QTest::newRow("recorded, another date: the next name")
        << true << QStringList() << 86400 << int(DownloadTarget::Fetch) << "A-1.MP4";
    QTest::newRow("recorded, a second later: the next name")
        << true << QStringList() << 1 << int(DownloadTarget::Fetch) << "A-1.MP4";
    // No date: name and size alone say nothing.
    QTest::newRow("recorded, no date: to be compared")
        << true << QStringList() << -1 << int(DownloadTarget::Compare) << "A.MP4";
}

// Given what the manifest records, a file of the size is the recording only
// when recorded with the camera's date; names passed over count as someone
// else's.
void tst_DownloadTarget::chooseByRecord()
{
    QFETCH(bool, recorded);
    QFETCH(QStringList, passed);
    QFETCH(int, camera);
    QFETCH(int, kind);
    QFETCH(QString, local);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";
    QFile file(folder + "A.MP4");
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("12345") == 5);
    file.close();
    const qint64 modified = QFileInfo(file).lastModified().toSecsSinceEpoch();
    QStringList asked;
    const DownloadTarget::Recorded predicate = [&](const QString& name, qint64 size,
                                                   qint64 seconds) {
        asked << name;
        return recorded && name == "A.MP4" && size == 5 && seconds == modified;
    };
    const QDateTime date =
        camera < 0 ? QDateTime() : QDateTime::fromSecsSinceEpoch(modified + camera);
    const DownloadTarget target = DownloadTarget::choose(
        folder, "A.MP4", 5, DownloadTarget::Information, predicate, passed, date);
    QCOMPARE(int(target.kind), kind);
    QCOMPARE(target.localName, local);
    QVERIFY2(asked == (passed.isEmpty() ? QStringList{"A.MP4"} : QStringList()),
             qPrintable("the manifest was asked about " + asked.join(' ')));
}

void tst_DownloadTarget::numbered_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("result");
    QTest::newRow("as it is") << "F0006.MP4" << 0 << "F0006.MP4";
    QTest::newRow("before the extension") << "F0006.MP4" << 1 << "F0006-1.MP4";
    QTest::newRow("last dot") << "a.b.MP4" << 12 << "a.b-12.MP4";
    QTest::newRow("no extension") << "CLIP" << 2 << "CLIP-2";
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
