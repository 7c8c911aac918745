/*
 * Tests how Settings reads, refuses, writes and caches its values. A typical test puts INI text at
 * TestEnvironment::settingsPath() with writeRaw(), installs captureDebug() for the length of one
 * Settings::read(), then compares the values and the debug lines. Those lines gather in the static
 * capturedDebug, which init() clears along with the settings file before each test function and
 * each data row. What Settings::current() holds and the path given to useFile() outlast a test,
 * because init() does not touch them.
 */
#include "Settings.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

// Qt Test runs the private slots in the order declared here and feeds each X() from the rows of
// X_data(). The order matters for currentIsReadOnce(): it has to be the first slot that calls
// Settings::current(), or the value kept by then would come from another test's file.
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
    void backupFolder_data();
    void backupFolder();
    void waitAndLanguage_data();
    void waitAndLanguage();
    void currentIsReadOnce();
    void applyReplacesCurrent();
    void writtenValuesReadBack();
    void backupListWritten_data();
    void backupListWritten();
    void laterWritesLandInOrder();
    void parseRefusesAsTheReaderDoes_data();
    void parseRefusesAsTheReaderDoes();
    void chosenFileReplacesTheUsers();

private:
    static void writeRaw(const QByteArray& ini);
    // Static because Qt's message handler is a plain function pointer and gets no test object to
    // store the text in.
    static QStringList capturedDebug;
    static void captureDebug(QtMsgType, const QMessageLogContext&, const QString& text);
};

QStringList tst_Settings::capturedDebug;

// Stands in for Qt's message handler while a read runs. The message type is dropped, so a warning
// counts towards the expected number of lines just as a debug message does.
void tst_Settings::captureDebug(QtMsgType, const QMessageLogContext&, const QString& text)
{
    capturedDebug << text;
}

void tst_Settings::initTestCase()
{
    // A failure here makes Qt Test skip the test functions and init() with them. That matters
    // because init() and writeRaw() delete and overwrite whatever file settingsPath() names.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_Settings::init()
{
    // The result is ignored on purpose: before the first write there is no file to remove. Tests
    // that need one write it themselves.
    QFile::remove(TestEnvironment::settingsPath());
    capturedDebug.clear();
}

// The INI text is written by hand, as a user would, so that QSettings' own
// type handling cannot hide a bad value. QSettings keeps a parsed file while
// its size and time stamp stay the same, so every write gets a time of its own.
void tst_Settings::writeRaw(const QByteArray& ini)
{
    // Starts a day back and moves on one second per call, so two writes within the same real
    // second still differ: the first gets the start plus 1 s, the second plus 2 s. It is static so
    // that the count runs on across tests.
    static QDateTime stamp = QDateTime::currentDateTime().addDays(-1);
    stamp = stamp.addSecs(1);
    QFile file(TestEnvironment::settingsPath());
    // QVERIFY and QCOMPARE leave the function with a bare return, so a helper that uses them has
    // to return void.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(ini), qint64(ini.size()));
    // The bytes must reach the file before its time is set. Left in the buffer, they would be
    // written on close and move the modification time to the present again.
    file.flush();
    // setFileTime() works only on an open file, so this comes before the destructor closes it.
    QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
}

void tst_Settings::missingFileGivesDefaults()
{
    // No writeRaw() here: init() has just removed the file, and this read has to cope with its
    // absence.
    const Settings s = Settings::read();
    QCOMPARE(s.cameraAddress, QString(Settings::DefaultCameraAddress));
    QCOMPARE(s.controlAddress, QString(Settings::DefaultControlAddress));
    QCOMPARE(s.groundAddress, QString(Settings::DefaultGroundAddress));
    QCOMPARE(s.cameraPort, 80);
    QCOMPARE(s.controlPort, 5000);
    QCOMPARE(s.groundPort, 5000);
}

// Each row gives the INI text, the six values expected from it and the keys that should be
// refused. A refused key falls back to its own default, while the other keys keep what they would
// have had.
void tst_Settings::values_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<int>("cameraPort");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("controlPort");
    QTest::addColumn<QString>("ground");
    QTest::addColumn<int>("groundPort");
    // Matched by position with the debug lines, so several keys in one row would have to stand in
    // the order the reader reports them.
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
    // Classic address parsers such as inet_aton() accept this short form and read it as 127.0.0.1.
    // Here it must be refused, so four octets have to be written out.
    QTest::newRow("three octets") << QByteArray("[ground]\naddress=127.0.1\n") << dc << 80 << dk
                                  << 5000 << dg << 5000 << QStringList{"ground/address"};
    // A key that is present but empty counts as a mistake and is reported, unlike a key that is
    // absent, which gives the default silently.
    QTest::newRow("empty address") << QByteArray("[ground]\naddress=\n") << dc << 80 << dk << 5000
                                   << dg << 5000 << QStringList{"ground/address"};
    // This row and the next, with "port 65535" below, fix the edges of the range: 0 and 65536 are
    // refused, 65535 is accepted.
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

    // The handler is swapped for the read alone and put back before the first check. A failing
    // check returns at once and would otherwise leave captureDebug() installed, swallowing the
    // output of later tests.
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const Settings s = Settings::read();
    qInstallMessageHandler(previous);

    // QTEST compares with the named column of the current row, which is why these columns are not
    // fetched above.
    QTEST(s.cameraAddress, "camera");
    QTEST(s.cameraPort, "cameraPort");
    QTEST(s.controlAddress, "control");
    QTEST(s.controlPort, "controlPort");
    QTEST(s.groundAddress, "ground");
    QTEST(s.groundPort, "groundPort");

    // Checked before the loop, because a mismatch returns here and so keeps at(i) within the list.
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
    // writeRaw() still creates a file for empty text, so this row covers an existing file without
    // the key, not a missing file.
    QTest::newRow("not set: the desktop's DCIM") << QByteArray() << desktopDcim << false;
    // The trailing slash is dropped on reading, while the blank inside the name stays.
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

    // replace() changes the string it is called on, hence the copy. It replaces each tilde in the
    // text, so a row's folder may hold one only where the home folder is meant.
    QCOMPARE(s.downloadFolder, QString(folder).replace("~", qEnvironmentVariable("HOME")));
    QCOMPARE(capturedDebug.size(), ignored ? 1 : 0);
    // The window says what it ignored, as written.
    QCOMPARE(s.downloadFolderRefused, ignored);
    // Takes the written value out of the INI text: for "folder=Dives" the part after the equals
    // sign, without the line break, is "Dives". This relies on a row having a single equals sign.
    // An accepted row expects an empty string.
    QCOMPARE(s.refusedDownloadFolder,
             ignored ? QString::fromUtf8(ini.mid(ini.indexOf('=') + 1)).trimmed() : QString());
    if (ignored) {
        QVERIFY2(capturedDebug.first().contains("download/folder"),
                 qPrintable("debug line should name the key: " + capturedDebug.first()));
    }
}

void tst_Settings::backupFolder_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("folders"); // "~" stands for the home folder
    // The refused entries as written, in the order they stand in the file. backupFolder() expands
    // the tilde in the folders column but not in this one.
    QTest::addColumn<QStringList>("ignored");

    QTest::newRow("not set: none") << QByteArray() << QStringList() << QStringList();
    QTest::newRow("empty: none") << QByteArray("[download]\nbackup=\n") << QStringList()
                                 << QStringList();
    // Both trailing slashes go, not just the last one.
    QTest::newRow("absolute") << QByteArray("[download]\nbackup=/media/usb/dives//\n")
                              << QStringList{"/media/usb/dives"} << QStringList();
    QTest::newRow("under home") << QByteArray("[download]\nbackup=~/Backup\n")
                                << QStringList{"~/Backup"} << QStringList();
    QTest::newRow("relative refused") << QByteArray("[download]\nbackup=usb/dives\n")
                                      << QStringList() << QStringList{"usb/dives"};
    QTest::newRow("a lone tilde refused")
        << QByteArray("[download]\nbackup=~\n") << QStringList() << QStringList{"~"};
    // An older version wrote one folder as a plain value, quoted when it
    // holds a comma: a list of one.
    QTest::newRow("one quoted, with a comma")
        << QByteArray("[download]\nbackup=\"/media/usb, second\"\n")
        << QStringList{"/media/usb, second"} << QStringList();
    // Unquoted commas make QSettings return a list. Each entry is then cleaned by itself: the
    // blank after a comma and the slash at the end are gone, and "~/a" is expanded.
    QTest::newRow("a list, in its order")
        << QByteArray("[download]\nbackup=/mnt/b, ~/a, /media/usb/\n")
        << QStringList{"/mnt/b", "~/a", "/media/usb"} << QStringList();
    QTest::newRow("the same folder twice is kept as set")
        << QByteArray("[download]\nbackup=/mnt/b, /mnt/b\n") << QStringList{"/mnt/b", "/mnt/b"}
        << QStringList();
    // A refused entry is left out; the others still get their copies.
    QTest::newRow("a list with one refused")
        << QByteArray("[download]\nbackup=/mnt/b, usb, /mnt/c\n") << QStringList{"/mnt/b", "/mnt/c"}
        << QStringList{"usb"};
    // Two refused entries mean two debug lines and two refusals, and the folder list ends up empty
    // as if none were set.
    QTest::newRow("a list all refused")
        << QByteArray("[download]\nbackup=usb, ~\n") << QStringList() << QStringList{"usb", "~"};
}

// Each backup folder follows the download folder's rules, except that empty
// means none rather than a mistake.
void tst_Settings::backupFolder()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, ignored);
    writeRaw(ini);

    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const Settings s = Settings::read();
    qInstallMessageHandler(previous);

    // Built entry by entry, so that order and duplicates count in the comparison.
    QStringList expected;
    for (const QString& folder : folders) {
        expected << QString(folder).replace("~", qEnvironmentVariable("HOME"));
    }
    QCOMPARE(s.backupFolders, expected);
    QCOMPARE(s.backupFolderRefused, !ignored.isEmpty());
    // The window says what it ignored, as written.
    QCOMPARE(s.refusedBackupFolders, ignored);
    QCOMPARE(capturedDebug.size(), ignored.size());
    for (const QString& line : capturedDebug) {
        QVERIFY2(line.contains("download/backup"),
                 qPrintable("debug line should name the key: " + line));
    }
    // No row here sets another key, so every refusal must come from the backup list, one for each
    // ignored entry.
    QCOMPARE(s.refusals.size(), ignored.size());
    // The download folder is not touched by the backup's value.
    QCOMPARE(s.downloadFolder, qEnvironmentVariable("HOME") + "/Desktop/DCIM");
    QVERIFY(!s.downloadFolderRefused);
}

void tst_Settings::waitAndLanguage_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("waitMinutes");
    QTest::addColumn<QString>("language");
    // Empty when the row's value is accepted, in which case no debug line is expected.
    QTest::addColumn<QString>("ignoredKey");

    // Used for the fallback, so that the rows follow the constant if it changes. The limits 1 and
    // 480 are written out, each with a refused neighbour, 0 and 481.
    const int d = Settings::DefaultWaitMinutes;
    QTest::newRow("not set") << QByteArray() << d << "en"
                             << "";
    QTest::newRow("wait 1") << QByteArray("[download]\nwait_minutes=1\n") << 1 << "en"
                            << "";
    QTest::newRow("wait at the most") << QByteArray("[download]\nwait_minutes=480\n") << 480 << "en"
                                      << "";
    QTest::newRow("wait 0 refused") << QByteArray("[download]\nwait_minutes=0\n") << d << "en"
                                    << "download/wait_minutes";
    QTest::newRow("wait over the most refused")
        << QByteArray("[download]\nwait_minutes=481\n") << d << "en"
        << "download/wait_minutes";
    // A fraction is refused whole: 2.5 becomes neither 2 nor 3 but the default.
    QTest::newRow("wait fraction refused")
        << QByteArray("[download]\nwait_minutes=2.5\n") << d << "en"
        << "download/wait_minutes";
    QTest::newRow("wait text refused") << QByteArray("[download]\nwait_minutes=ten\n") << d << "en"
                                       << "download/wait_minutes";
    QTest::newRow("chinese") << QByteArray("[window]\nlanguage=zh\n") << d << "zh"
                             << "";
    QTest::newRow("english") << QByteArray("[window]\nlanguage=en\n") << d << "en"
                             << "";
    // The value has to be a code such as "zh"; a language's name gives the default "en" and a
    // debug line.
    QTest::newRow("other language refused")
        << QByteArray("[window]\nlanguage=Chinese\n") << d << "en"
        << "window/language";
}

void tst_Settings::waitAndLanguage()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, ignoredKey);
    writeRaw(ini);

    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const Settings s = Settings::read();
    qInstallMessageHandler(previous);

    QTEST(s.waitMinutes, "waitMinutes");
    QTEST(s.language, "language");
    QCOMPARE(capturedDebug.size(), ignoredKey.isEmpty() ? 0 : 1);
    if (!ignoredKey.isEmpty()) {
        QVERIFY2(capturedDebug.first().contains(ignoredKey),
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

// New values take force at once, without the file being read again.
void tst_Settings::applyReplacesCurrent()
{
    writeRaw("[camera]\naddress=127.0.0.5\n");
    // Starts from a copy of the values in force, so the fields not set below stay as they were.
    Settings next = Settings::current();
    next.cameraAddress = QStringLiteral("127.0.0.9");
    next.backupFolders = QStringList{"/media/usb", "/mnt/second"};
    Settings::apply(next);
    QCOMPARE(Settings::current().cameraAddress, QStringLiteral("127.0.0.9"));
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as one
    // between macro arguments.
    QCOMPARE(Settings::current().backupFolders, (QStringList{"/media/usb", "/mnt/second"}));
    // The file still holds the old address: apply() changes what current() returns and writes
    // nothing.
    QCOMPARE(Settings::read().cameraAddress, QStringLiteral("127.0.0.5"));
}

// What values() gives and write() stores, the reader reads back the same,
// and write() leaves the keys it is not given alone.
void tst_Settings::writtenValuesReadBack()
{
    // The "other" group is no key of Settings. It is there to show that write() merges into the
    // file instead of replacing it.
    writeRaw("[camera]\naddress=127.0.0.5\n[other]\nkept=yes\n");
    Settings s;
    s.cameraAddress = "127.0.0.2";
    s.cameraPort = 8080;
    s.controlAddress = "127.0.0.3";
    s.controlPort = 6000;
    s.groundAddress = "127.0.0.4";
    s.groundPort = 6001;
    s.downloadFolder = "/media/pilot/dive 12";
    // One folder with a comma in its name: without quoting in the file it would come back as two
    // entries.
    s.backupFolders = QStringList{"/media/usb, second"};
    s.waitMinutes = 3;
    s.language = "zh";
    QVERIFY2(Settings::write(s.values()), "the settings file could not be written");

    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const Settings back = Settings::read();
    qInstallMessageHandler(previous);
    // Any captured line would mean that the reader complained about a value that write() had
    // stored.
    QVERIFY2(capturedDebug.isEmpty(), qPrintable(capturedDebug.join("; ")));
    QCOMPARE(back.values(), s.values());
    QCOMPARE(QSettings(TestEnvironment::settingsPath(), QSettings::IniFormat).value("other/kept"),
             QVariant("yes"));

    // An empty backup is written as such and read as none.
    s.backupFolders.clear();
    QVERIFY(Settings::write(s.values()));
    QCOMPARE(Settings::read().backupFolders, QStringList());
}

void tst_Settings::backupListWritten_data()
{
    QTest::addColumn<QStringList>("folders");
    // True for no folder or one, false from two folders on.
    QTest::addColumn<bool>("plain"); // the file holds one plain value

    QTest::newRow("none") << QStringList() << true;
    QTest::newRow("one") << QStringList{"/media/usb"} << true;
    QTest::newRow("one with a comma") << QStringList{"/media/usb, second"} << true;
    QTest::newRow("two") << QStringList{"/media/usb", "/mnt/second"} << false;
    QTest::newRow("three, commas and spaces")
        << QStringList{"/media/usb, second", "/mnt/a b", "/mnt/c,d"} << false;
}

// A list comes back as written, in its order; one folder (or none) is a
// plain value, as an older version of the program reads it.
void tst_Settings::backupListWritten()
{
    QFETCH(QStringList, folders);
    QFETCH(bool, plain);
    writeRaw("[camera]\naddress=127.0.0.5\n");
    Settings s = Settings::read();
    s.backupFolders = folders;
    QVERIFY2(Settings::write(s.values()), "the settings file could not be written");
    const Settings back = Settings::read();
    QCOMPARE(back.backupFolders, folders);
    // Looked at separately, since the reader leaves a refused entry out and carries on.
    QVERIFY2(back.refusals.isEmpty(), "a written value was refused on reading");
    // Read with a bare QSettings, because Settings::read() would give a list either way and hide
    // which form the file holds.
    const QVariant raw =
        QSettings(TestEnvironment::settingsPath(), QSettings::IniFormat).value("download/backup");
    if (plain) {
        // The type is checked first: a QVariant converts between a string and a list of one, so
        // comparing the contents alone would not tell them apart.
        QCOMPARE(raw.userType(), int(QMetaType::QString));
        // value(0) gives an empty string for an empty list, where at(0) would be out of range.
        QCOMPARE(raw.toString(), folders.value(0));
    } else {
        QCOMPARE(raw.toStringList(), folders);
    }
}

// The window's language is written off its thread; switches in a row leave
// the last one in the file, and a write asked after them lands after them.
void tst_Settings::laterWritesLandInOrder()
{
    writeRaw("[camera]\naddress=127.0.0.5\n");
    const QString key = Settings::LanguageKey;
    // Even steps write "zh" and odd ones "en", so the last step, 19, leaves "en". A write that was
    // late or out of turn could leave "zh" instead.
    for (int i = 0; i < 20; ++i) {
        Settings::writeLater({{key, i % 2 == 0 ? "zh" : "en"}});
    }
    // Without this wait the read below could run before the queued writes have reached the file.
    Settings::waitForWrites();
    QCOMPARE(Settings::read().language, QStringLiteral("en"));
    Settings::writeLater({{key, "zh"}});
    // Called with no wait in between, while "zh" may still be queued. write() has to land after
    // it, or the file would end up with "zh".
    QVERIFY(Settings::write({{key, "en"}}));
    QCOMPARE(Settings::read().language, QStringLiteral("en"));
    QCOMPARE(Settings::read().cameraAddress, QStringLiteral("127.0.0.5"));
}

// Each row holds one key and one value that has to be refused. The test puts the same pair through
// parse() and through the file.
void tst_Settings::parseRefusesAsTheReaderDoes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("address") << "control/address"
                             << "127.0.0";
    QTest::newRow("port") << "ground/port"
                          << "70000";
    QTest::newRow("folder") << "download/folder"
                            << "dives";
    QTest::newRow("backup") << "download/backup"
                            << "usb";
    QTest::newRow("wait") << "download/wait_minutes"
                          << "-1";
    QTest::newRow("language") << "window/language"
                              << "fr";
    QTest::newRow("after command") << "download/after_command"
                                   << "upload 'dive";
    QTest::newRow("after command limit") << "download/after_command_limit"
                                         << "0";
}

// The window's settings dialog checks its fields with parse(): it refuses
// what a read of the file would refuse, and names the key.
void tst_Settings::parseRefusesAsTheReaderDoes()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    // Starts from the defaults, so the changed key is the only one that can be refused and exactly
    // one refusal is expected.
    Settings::Values values = Settings().values();
    values[key] = value;
    QVector<Settings::Refusal> refused;
    const Settings parsed = Settings::parse(values, &refused);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().key, key);

    writeRaw(
        QString("[%1]\n%2=%3\n").arg(key.section('/', 0, 0), key.section('/', 1), value).toUtf8());
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const Settings read = Settings::read();
    qInstallMessageHandler(previous);
    QCOMPARE(capturedDebug.size(), 1);
    // The line must also hold the reason parse() gave, so that the dialog and the reader explain a
    // refusal in the same words.
    QVERIFY2(capturedDebug.first().contains(key) &&
                 capturedDebug.first().contains(refused.first().why),
             qPrintable("the reader's line differs: " + capturedDebug.first()));
    // Both ways must also fall back to the same value for the refused key.
    QCOMPARE(parsed.values().value(key), read.values().value(key));
    // The read keeps its refusals, the text as written, for a program that
    // stops rather than run on the default.
    QCOMPARE(read.refusals.size(), 1);
    QCOMPARE(read.refusals.first().key, key);
    QCOMPARE(read.refusals.first().value, value);
    QCOMPARE(read.refusals.first().why, refused.first().why);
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
    // Closing writes out the buffer, so that the reads below find the whole text.
    other.close();

    // readFile() takes its path directly and does not depend on useFile().
    QCOMPARE(Settings::readFile(path).cameraAddress, QStringLiteral("127.0.0.8"));
    Settings::useFile(path);
    const Settings chosen = Settings::read();
    // The empty path goes back to the user's file. It is set before the checks, since a failing
    // one returns early and would leave later tests reading from a folder that QTemporaryDir has
    // removed.
    Settings::useFile(QString());
    QCOMPARE(chosen.cameraAddress, QStringLiteral("127.0.0.8"));
    QCOMPARE(chosen.cameraPort, 8080);
    QCOMPARE(chosen.controlAddress, QString(Settings::DefaultControlAddress));
    QCOMPARE(Settings::read().cameraAddress, QStringLiteral("127.0.0.7"));
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
