#include "Settings.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void missingFileGivesDefaults();
    void values_data();
    void values();
    void downloadFolder_data();
    void downloadFolder();
    void currentIsReadOnce();
    void chosenFileReplacesTheUsers();

private:
    static void writeRaw(const QByteArray& ini);
    static QStringList capturedDebug;
    static void captureDebug(QtMsgType, const QMessageLogContext&, const QString& text);
};

QStringList tst_Settings::capturedDebug;

void tst_Settings::captureDebug(QtMsgType, const QMessageLogContext&, const QString& text)
{
    capturedDebug << text;
}

void tst_Settings::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_Settings::init()
{
    QFile::remove(TestEnvironment::settingsPath());
    capturedDebug.clear();
}

// The INI text is written by hand, as a user would, so that QSettings' own
// type handling cannot hide a bad value. QSettings keeps a parsed file while
// its size and time stamp stay the same, so every write gets a time of its own.
void tst_Settings::writeRaw(const QByteArray& ini)
{
    static QDateTime stamp = QDateTime::currentDateTime().addDays(-1);
    stamp = stamp.addSecs(1);
    QFile file(TestEnvironment::settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(ini), qint64(ini.size()));
    file.flush();
    QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
}

void tst_Settings::missingFileGivesDefaults()
{
    const Settings s = Settings::read();
    QCOMPARE(s.cameraAddress, QString(Settings::DefaultCameraAddress));
    QCOMPARE(s.controlAddress, QString(Settings::DefaultControlAddress));
    QCOMPARE(s.groundAddress, QString(Settings::DefaultGroundAddress));
    QCOMPARE(s.cameraPort, 80);
    QCOMPARE(s.controlPort, 5000);
    QCOMPARE(s.groundPort, 5000);
}

void tst_Settings::values_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<int>("cameraPort");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("controlPort");
    QTest::addColumn<QString>("ground");
    QTest::addColumn<int>("groundPort");
    QTest::addColumn<QStringList>("ignoredKeys");

    const QString dc = Settings::DefaultCameraAddress;
    const QString dk = Settings::DefaultControlAddress;
    const QString dg = Settings::DefaultGroundAddress;

    QTest::newRow("all set") << QByteArray("[camera]\naddress=127.0.0.2\nport=8080\n"
                                           "[control]\naddress=127.0.0.3\nport=6000\n"
                                           "[ground]\naddress=127.0.0.4\nport=6001\n")
                             << "127.0.0.2" << 8080 << "127.0.0.3" << 6000 << "127.0.0.4" << 6001
                             << QStringList();
    QTest::newRow("only camera") << QByteArray("[camera]\naddress=127.0.0.9\n") << "127.0.0.9" << 80
                                 << dk << 5000 << dg << 5000 << QStringList();
    QTest::newRow("host name refused") << QByteArray("[camera]\naddress=camera.local\n") << dc << 80
                                       << dk << 5000 << dg << 5000 << QStringList{"camera/address"};
    QTest::newRow("octet over 255") << QByteArray("[control]\naddress=127.0.0.256\n") << dc << 80
                                    << dk << 5000 << dg << 5000 << QStringList{"control/address"};
    QTest::newRow("three octets") << QByteArray("[ground]\naddress=127.0.1\n") << dc << 80 << dk
                                  << 5000 << dg << 5000 << QStringList{"ground/address"};
    QTest::newRow("empty address") << QByteArray("[ground]\naddress=\n") << dc << 80 << dk << 5000
                                   << dg << 5000 << QStringList{"ground/address"};
    QTest::newRow("port 0") << QByteArray("[camera]\nport=0\n") << dc << 80 << dk << 5000 << dg
                            << 5000 << QStringList{"camera/port"};
    QTest::newRow("port 65536") << QByteArray("[control]\nport=65536\n") << dc << 80 << dk << 5000
                                << dg << 5000 << QStringList{"control/port"};
    QTest::newRow("port text") << QByteArray("[ground]\nport=http\n") << dc << 80 << dk << 5000
                               << dg << 5000 << QStringList{"ground/port"};
    QTest::newRow("port 65535") << QByteArray("[ground]\nport=65535\n") << dc << 80 << dk << 5000
                                << dg << 65535 << QStringList();
}

void tst_Settings::values()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, ignoredKeys);
    writeRaw(ini);

    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const Settings s = Settings::read();
    qInstallMessageHandler(previous);

    QTEST(s.cameraAddress, "camera");
    QTEST(s.cameraPort, "cameraPort");
    QTEST(s.controlAddress, "control");
    QTEST(s.controlPort, "controlPort");
    QTEST(s.groundAddress, "ground");
    QTEST(s.groundPort, "groundPort");

    QCOMPARE(capturedDebug.size(), ignoredKeys.size());
    for (int i = 0; i < ignoredKeys.size(); ++i) {
        QVERIFY2(capturedDebug.at(i).contains(ignoredKeys.at(i)),
                 qPrintable("debug line should name the key: " + capturedDebug.at(i)));
    }
}

void tst_Settings::downloadFolder_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("folder"); // "~" stands for the home folder
    QTest::addColumn<bool>("ignored");

    const QString desktopDcim = "~/Desktop/DCIM";
    QTest::newRow("not set: the desktop's DCIM") << QByteArray() << desktopDcim << false;
    QTest::newRow("absolute") << QByteArray("[download]\nfolder=/media/pilot/dive 12/\n")
                              << "/media/pilot/dive 12" << false;
    QTest::newRow("under home") << QByteArray("[download]\nfolder=~/Dives\n") << "~/Dives" << false;
    QTest::newRow("relative refused")
        << QByteArray("[download]\nfolder=Dives\n") << desktopDcim << true;
    QTest::newRow("empty refused") << QByteArray("[download]\nfolder=\n") << desktopDcim << true;
}

void tst_Settings::downloadFolder()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, folder);
    QFETCH(bool, ignored);
    writeRaw(ini);

    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const Settings s = Settings::read();
    qInstallMessageHandler(previous);

    QCOMPARE(s.downloadFolder, QString(folder).replace("~", qEnvironmentVariable("HOME")));
    QCOMPARE(capturedDebug.size(), ignored ? 1 : 0);
    // The window says what it ignored, as written.
    QCOMPARE(s.downloadFolderRefused, ignored);
    QCOMPARE(s.refusedDownloadFolder,
             ignored ? QString::fromUtf8(ini.mid(ini.indexOf('=') + 1)).trimmed() : QString());
    if (ignored) {
        QVERIFY2(capturedDebug.first().contains("download/folder"),
                 qPrintable("debug line should name the key: " + capturedDebug.first()));
    }
}

void tst_Settings::currentIsReadOnce()
{
    writeRaw("[camera]\naddress=127.0.0.5\n");
    QCOMPARE(Settings::current().cameraAddress, QStringLiteral("127.0.0.5"));
    writeRaw("[camera]\naddress=127.0.0.6\n");
    QCOMPARE(Settings::current().cameraAddress, QStringLiteral("127.0.0.5"));
}

// A program's --config: that file is read, with the same rules, and the
// user's is not.
void tst_Settings::chosenFileReplacesTheUsers()
{
    writeRaw("[camera]\naddress=127.0.0.7\n");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("other.ini");
    QFile other(path);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("[camera]\naddress=127.0.0.8\nport=8080\n[control]\naddress=no.such.host\n");
    other.close();

    QCOMPARE(Settings::readFile(path).cameraAddress, QStringLiteral("127.0.0.8"));
    Settings::useFile(path);
    const Settings chosen = Settings::read();
    Settings::useFile(QString());
    QCOMPARE(chosen.cameraAddress, QStringLiteral("127.0.0.8"));
    QCOMPARE(chosen.cameraPort, 8080);
    QCOMPARE(chosen.controlAddress, QString(Settings::DefaultControlAddress));
    QCOMPARE(Settings::read().cameraAddress, QStringLiteral("127.0.0.7"));
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
