/*
 * Drives a real MainWindow and the settings dialog opened from its menu bar, and compares what
 * they show and do with the INI file at TestEnvironment::settingsPath(). Before each test that
 * file is rewritten with loopback settings and applied as the settings in force; the test then
 * makes its own window, which starts from them. Most tests type into the dialog's fields by
 * settings key, click Save and look at the outcome in the file, in Settings::current() and in the
 * window's widgets. A restart is played by deleting the window, applying Settings::read() and
 * making a new window. Folder URLs meant for the desktop end in a catcher shared by all tests.
 */
#include "CardWindow.h"
#include "DownloadController.h"
#include "FolderPanel.h"
#include "MainWindow.h"
#include "SettingsDialog.h"
#include "TestEnvironment.h"
#include "TranslationTable.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QUrl>
#include <QtTest>

// Catches what the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // In order of arrival. init() empties it, so a test can compare the whole list with what its
    // own click opened.
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name through the meta-object system, so it must stay a
    // slot with one QUrl parameter and keep the name that initTestCase() registers.
    void openUrl(const QUrl& url) { urls << url; }
};

// Where files go and the settings dialog, through the window: the folder in
// force and its Open folder button, the dialog's writing of the INI file
// that the next start reads, its refusals, and the language kept over a
// restart.
class tst_SettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test runs the slot of the same name without _data once for each row made here, with
    // init() and cleanup() around every row.
    void folderShownAndOpened_data();
    void folderShownAndOpened();
    void dialogWritesWhatARestartReads();
    void backupFoldersAddedAndRemoved();
    void autoOffloadBoxWritesTheSetting();
    void archiveRowsWriteTheirSettings();
    void refusedAsTheReaderRefuses_data();
    void refusedAsTheReaderRefuses();
    void languageSurvivesARestart();
    void addressesAtTheNextLinkClick();
    void dialogInTheWindowsLanguage_data();
    void dialogInTheWindowsLanguage();

private:
    SettingsDialog* openDialog();
    static void setField(SettingsDialog* dialog, const char* key, const QString& text);

    // Made by each test once its settings are applied. cleanup() deletes it, so a test that stops
    // halfway leaves no window to the next one.
    MainWindow* window = nullptr;
    // A member, because the handler registered in initTestCase() points at it through all the
    // tests.
    UrlCatcher catcher;
};

// When a check fails here, Qt Test runs none of the tests. That matters because they remove
// folders under HOME and rewrite the settings file.
void tst_SettingsDialog::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    TestEnvironment::writeLoopbackSettings({9, 9, 9});
    // Shows that the file just written is the one Settings::read() takes. Without that, the later
    // comparisons with the file would say nothing about the program.
    QCOMPARE(Settings::read().cameraAddress, QString("127.0.0.1"));
    // From here on a file: URL opened through QDesktopServices goes to the catcher instead of a
    // file manager.
    QDesktopServices::setUrlHandler("file", &catcher, "openUrl");
}

// Undoes what the test or row before has saved. A Save changes both the file and the settings in
// force, so the file is written first and then applied. The window is left to the test, which may
// apply other settings before making it.
void tst_SettingsDialog::init()
{
    TestEnvironment::writeLoopbackSettings({9, 9, 9});
    Settings::apply(Settings::read());
    catcher.urls.clear();
}

void tst_SettingsDialog::cleanup()
{
    // Deleting nullptr does nothing, so a test that failed before making its window is served too.
    // The pointer is reset because the next cleanup() would otherwise delete the same window again
    // after such a failure.
    delete window;
    window = nullptr;
}

// Goes the user's way and returns nullptr if the entry is missing. The dialog is looked up as soon
// as trigger() returns, so it must be opened without a nested event loop and be a child of the
// window. An earlier dialog must be gone by then, as findChild() returns just one of them.
SettingsDialog* tst_SettingsDialog::openDialog()
{
    QAction* action = window->findChild<QAction*>("actionSettings");
    // findChild() also finds an action that is in no menu bar, which a user could not reach.
    if (action == nullptr || !window->menuBar()->actions().contains(action)) {
        return nullptr;
    }
    action->trigger();
    return window->findChild<SettingsDialog*>();
}

// A field is named after its key with the slash turned into an underscore: "camera/port" is typed
// into the line edit camera_port. If there is none, QVERIFY2 marks the test as failed but returns
// only from this helper, and the caller goes on.
void tst_SettingsDialog::setField(SettingsDialog* dialog, const char* key, const QString& text)
{
    auto* field = dialog->findChild<QLineEdit*>(QString(key).replace('/', '_'));
    QVERIFY2(field, qPrintable(QString("no field for ") + key));
    field->setText(text);
}

// menuEntry counts from 0, the download folder, with the backups after it in their order: entry 2
// of "a,b" is b. An empty "shown" asks for the checks of an elided label instead of an exact text.
void tst_SettingsDialog::folderShownAndOpened_data()
{
    QTest::addColumn<QString>("download"); // under the home folder
    QTest::addColumn<QString>("backup");   // comma-separated; empty: none
    QTest::addColumn<int>("menuEntry");    // -1: the button opens at once
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("backupThere"); // the backup folder is there before

    // Shown "~/...", as the settings take a folder under the home folder.
    QTest::newRow("one folder") << "dives"
                                << "" << -1 << "Folder: ~/dives"
                                << "dives" << false;
    // This row and the next show the same text and differ in the entry clicked, so the pair proves
    // that each entry opens its own folder.
    QTest::newRow("backup: the download folder") << "dives"
                                                 << "usb" << 0 << "Folders: ~/dives, backup ~/usb"
                                                 << "dives" << true;
    QTest::newRow("backup: the backup folder") << "dives"
                                               << "usb" << 1 << "Folders: ~/dives, backup ~/usb"
                                               << "usb" << true;
    // A drive not plugged in: its folder is never made, and that is said.
    QTest::newRow("backup not there") << "dives"
                                      << "usb" << 1 << "Folders: ~/dives, backup ~/usb"
                                      << "usb" << false;
    // Each backup folder has its entry, in the order set.
    QTest::newRow("two backups: the second") << "d"
                                             << "a,b" << 2 << "Folders: ~/d, backups ~/a, ~/b"
                                             << "b" << true;
    // Both folders are missing here, and the status must name b, the one clicked, not the first
    // one missing.
    QTest::newRow("two backups not there") << "d"
                                           << "a,b" << 2 << "Folders: ~/d, backups ~/a, ~/b"
                                           << "b" << false;
    // Too long for the bar: elided in the middle (no "shown"), both ends kept.
    const QString deep = "dives/" + QString(120, 'x') + "/end";
    // 6 + 120 + 4 = 130 characters below the home folder. The long name stays under the 255 bytes
    // that common file systems allow for one name, so the folder can still be made when it is
    // opened.
    QTest::newRow("long folder") << deep << "" << -1 << "" << deep << false;
}

// The display names the folder in force, and Open folder hands the desktop
// that folder's file URL (the download folder made first, as a download
// would; a backup folder that is not there is said, in red, and not made).
void tst_SettingsDialog::folderShownAndOpened()
{
    QFETCH(QString, download);
    QFETCH(QString, backup);
    QFETCH(int, menuEntry);
    QFETCH(QString, shown);
    QFETCH(QString, opened);
    QFETCH(bool, backupThere);

    const QDir home(qEnvironmentVariable("HOME"));
    // Starts from the settings in force, so only the folders differ and the addresses stay on
    // loopback.
    Settings settings = Settings::current();
    settings.downloadFolder = home.filePath(download);
    // An empty column must give an empty list. Without SkipEmptyParts split() returns one empty
    // string, for which home.filePath() is the home folder itself, and the loop below would remove
    // it.
    const QStringList backups = backup.split(',', Qt::SkipEmptyParts);
    settings.backupFolders.clear();
    // Folders stay on the disk from row to row. The one to be opened must be gone first, or the
    // last check could not tell that the window made it. This comes before the loop, which makes
    // the backups again where a row wants them.
    QDir(home.filePath(opened)).removeRecursively();
    for (const QString& folder : backups) {
        settings.backupFolders << home.filePath(folder);
        QDir(home.filePath(folder)).removeRecursively();
        // mkpath() runs only in the rows that want the backup there; in the others the left side
        // is already true.
        QVERIFY(!backupThere || home.mkpath(folder));
    }
    // Applied without being written: a new window takes its folders from the settings in force, so
    // this test leaves the file alone.
    Settings::apply(settings);
    window = new MainWindow;

    auto* label = window->findChild<QLabel*>("labelDownloadFolder");
    auto* button = window->findChild<QPushButton*>("pushButtonOpenFolder");
    QVERIFY(label && button);
    if (!shown.isEmpty()) {
        QCOMPARE(label->text(), shown);
    } else {
        // Measured with the label's own font, so the check holds for whichever font the platform
        // picks.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= FolderPanel::MaxLabelPx,
                 qPrintable("not elided to the label's room: " + label->text()));
        // U+2026 is the ellipsis. Only the first letters of "dives" are asked for, since how many
        // fit before it depends on the font.
        QVERIFY2(label->text().startsWith("Folder: ~/di") && label->text().endsWith("/end") &&
                     label->text().contains(QChar(0x2026)),
                 qPrintable("not elided in the middle: " + label->text()));
    }
    // The tooltip has the full path, not the "~/" form, so a folder cut short on the label can
    // still be read.
    QVERIFY2(label->toolTip().contains(settings.downloadFolder), "the tooltip hides the folder");
    QCOMPARE(button->text(), QString("Open folder"));

    if (menuEntry < 0) {
        QVERIFY2(button->menu() == nullptr, "one folder needs no menu");
        button->click();
    } else {
        QVERIFY2(button->menu() != nullptr, "two folders need a choice");
        QCOMPARE(button->menu()->actions().size(), 1 + backups.size());
        button->menu()->actions().at(menuEntry)->trigger();
    }
    const QString folder = home.filePath(opened);
    if (!backup.isEmpty() && !backupThere) {
        // The display hears how the backup is found from the marks' worker.
        QTRY_VERIFY2(label->styleSheet().contains("red"), "a backup not there is not shown in red");
        // The last backup is looked for, so with a and b both missing a tooltip that stopped at
        // the first one would fail.
        QTRY_VERIFY2(label->toolTip().contains(
                         "The backup folder is not there: " + settings.backupFolders.last() +
                         " (is the drive plugged in?)"),
                     qPrintable("the tooltip does not say it: " + label->toolTip()));
    }
    // A click on a missing backup ends the test here. Past this point either no backup is set or
    // the backups are there.
    if (backups.contains(opened) && !backupThere) {
        QVERIFY2(catcher.urls.isEmpty(), "a backup folder that is not there was opened");
        QVERIFY2(!QFileInfo::exists(folder), "the backup folder was made");
        QCOMPARE(CardWindow::status(window),
                 "The backup folder is not there: " + home.filePath(opened) +
                     " (is the drive plugged in?)");
        return;
    }
    // The whole list is compared, so a click that opened something twice would fail as well.
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
    QVERIFY2(QFileInfo(folder).isDir(), "the folder was not made before it was opened");

    // In Chinese the display follows the switch.
    if (shown.isEmpty()) {
        return;
    }
    auto* combo = window->findChild<QComboBox*>("comboBox");
    // For a name not in the box findText() gives -1, which clears the choice, so a missing
    // language shows up in the comparisons below.
    combo->setCurrentIndex(combo->findText("Chinese"));
    // The English source text is the key into the table, placeholders included. One backup and
    // several have texts of their own, so the number picks the key.
    const char* const source = backups.isEmpty()     ? "Folder: %1"
                               : backups.size() == 1 ? "Folders: %1, backup %2"
                                                     : "Folders: %1, backups %2";
    const QString chinese = TranslationTable::chinese(TranslationTable::numberOf(source));
    QStringList shortBackups;
    // This folder hides the outer one: it is the short name from the row, not the full path.
    for (const QString& folder : backups) {
        shortBackups << "~/" + folder;
    }
    // arg() with two values fills %1 and %2 in one pass, so a folder's name is not itself searched
    // for placeholders.
    QCOMPARE(label->text(), backups.isEmpty()
                                ? chinese.arg("~/" + download)
                                : chinese.arg("~/" + download, shortBackups.join(", ")));
    QCOMPARE(button->text(), TranslationTable::chinese(TranslationTable::numberOf("Open folder")));
    // A chosen language outlives the window, as languageSurvivesARestart() shows, so a later test
    // could otherwise start in Chinese.
    TestEnvironment::startInEnglish();
}

// Saved values are in the file the program reads at start, take force at
// once for the folders (the display, the next batch) and are what a new
// window starts with.
void tst_SettingsDialog::dialogWritesWhatARestartReads()
{
    window = new MainWindow;
    SettingsDialog* dialog = openDialog();
    QVERIFY2(dialog, "the menu bar's Settings entry opened no dialog");
    QVERIFY2(dialog->isVisible(), "the dialog is not shown");
    const QString dives = qEnvironmentVariable("HOME") + "/kept";
    setField(dialog, Settings::CameraAddressKey, "127.0.0.2");
    setField(dialog, Settings::CameraPortKey, "8080");
    setField(dialog, Settings::ControlAddressKey, " 127.0.0.3 ");
    setField(dialog, Settings::ControlPortKey, "6000");
    setField(dialog, Settings::GroundAddressKey, "127.0.0.4");
    setField(dialog, Settings::GroundPortKey, "6001");
    // One folder is typed as a full path and the other with "~/". The reader must turn "~/bak"
    // into the home folder plus "/bak".
    setField(dialog, Settings::FolderKey, dives);
    setField(dialog, Settings::BackupKey, "~/bak");
    setField(dialog, Settings::WaitMinutesKey, "3");
    dialog->findChild<QPushButton*>("pushButtonSaveSettings")->click();
    // The end of the dialog is waited for, because a dialog that goes by deleteLater() still
    // exists until the event loop runs.
    QTRY_VERIFY2(window->findChild<SettingsDialog*>() == nullptr, "the dialog stayed after Save");

    const QString home = qEnvironmentVariable("HOME");
    // Taken from the file and not from memory, so these values prove what Save wrote. Only then
    // are the settings in force compared with them.
    const Settings read = Settings::readFile(TestEnvironment::settingsPath());
    QCOMPARE(read.cameraAddress, QString("127.0.0.2"));
    QCOMPARE(read.cameraPort, 8080);
    QCOMPARE(read.controlAddress, QString("127.0.0.3"));
    QCOMPARE(read.controlPort, 6000);
    QCOMPARE(read.groundAddress, QString("127.0.0.4"));
    QCOMPARE(read.groundPort, 6001);
    QCOMPARE(read.downloadFolder, dives);
    QCOMPARE(read.backupFolders, QStringList{home + "/bak"});
    QCOMPARE(read.waitMinutes, 3);
    // If the two differed, the running program and its next start would work with different
    // settings.
    QCOMPARE(Settings::current().values(), read.values());

    // The folders at once: the display and the next batch.
    QCOMPARE(window->findChild<QLabel*>("labelDownloadFolder")->text(),
             QString("Folders: ~/kept, backup ~/bak"));
    // The controller's folder ends in a slash, which the setting does not have.
    QCOMPARE(window->findChild<DownloadController*>()->folder(), dives + "/");
    QVERIFY2(CardWindow::status(window).contains(TestEnvironment::settingsPath()),
             qPrintable("the status does not say where: " + CardWindow::status(window)));

    // A restart: the process reads the file anew.
    delete window;
    // Without this the new window could pass on the values that Save left in memory.
    Settings::apply(Settings::read());
    window = new MainWindow;
    QCOMPARE(window->findChild<QLabel*>("labelDownloadFolder")->text(),
             QString("Folders: ~/kept, backup ~/bak"));
    QCOMPARE(window->findChild<DownloadController*>()->folder(), dives + "/");
    dialog = openDialog();
    QVERIFY(dialog);
    // The new dialog shows what the reader made of the file, so the backup typed as "~/bak" comes
    // back as a full path.
    QCOMPARE(dialog->values().value(Settings::CameraPortKey), QString("8080"));
    QCOMPARE(dialog->values().value(Settings::BackupKey), home + "/bak");
}

// The archive's three rows write their keys; "~/" in the config file is the
// home folder, as the reader takes it.
void tst_SettingsDialog::archiveRowsWriteTheirSettings()
{
    window = new MainWindow;
    SettingsDialog* dialog = openDialog();
    QVERIFY2(dialog, "the menu bar's Settings entry opened no dialog");
    setField(dialog, Settings::ArchiveRemoteKey, "team:dives/2027");
    setField(dialog, Settings::ArchiveRcloneConfigKey, "~/rclone.conf");
    setField(dialog, Settings::ArchiveBwlimitKey, "4M");
    dialog->findChild<QPushButton*>("pushButtonSaveSettings")->click();
    QTRY_VERIFY2(window->findChild<SettingsDialog*>() == nullptr, "the dialog stayed after Save");
    const Settings read = Settings::readFile(TestEnvironment::settingsPath());
    QCOMPARE(read.archiveRemote, QString("team:dives/2027"));
    // With HOME as /home/me, "~/rclone.conf" must be read as /home/me/rclone.conf, while the
    // remote, which has a slash too, comes back as typed.
    QCOMPARE(read.archiveRcloneConfig, qEnvironmentVariable("HOME") + "/rclone.conf");
    QCOMPARE(read.archiveBwlimit, QString("4M"));
    // The remote is in force at once, without a restart.
    QCOMPARE(Settings::current().archiveRemote, QString("team:dives/2027"));
}

// The offload that starts by itself is off until its box is ticked; the box
// writes download/auto, which the next start reads, and unticked writes it
// off again.
void tst_SettingsDialog::autoOffloadBoxWritesTheSetting()
{
    window = new MainWindow;
    // The order matters. init() leaves the setting off, so the first pass finds the box empty and
    // ticks it; the second finds it ticked, from the file and settings of the first, and unticks
    // it.
    for (const bool on : {true, false}) {
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog);
        auto* box = dialog->findChild<QCheckBox*>("download_auto");
        QVERIFY2(box, "no check box for download/auto");
        QCOMPARE(box->isChecked(), !on);
        QCOMPARE(box->text(), QString("Offload by itself when the vehicle links"));
        box->click();
        dialog->findChild<QPushButton*>("pushButtonSaveSettings")->click();
        QTRY_VERIFY2(window->findChild<SettingsDialog*>() == nullptr,
                     "the dialog stayed after Save");
        // The word in the file is checked apart from the reader's view of it. A reader that takes
        // a missing key for off would hide an unticked box that wrote nothing.
        const QSettings file(TestEnvironment::settingsPath(), QSettings::IniFormat);
        QCOMPARE(file.value(Settings::AutoKey).toString(), on ? QString("true") : QString("false"));
        QCOMPARE(Settings::read().autoOffload, on);
        QCOMPARE(Settings::current().autoOffload, on);
    }
}

// Backup folders are rows of their own: Add gives an empty one, Remove takes
// its row out (those below move up), and Save writes the list in the order
// shown, which the next dialog shows again; removing every one leaves none.
void tst_SettingsDialog::backupFoldersAddedAndRemoved()
{
    window = new MainWindow;
    SettingsDialog* dialog = openDialog();
    QVERIFY(dialog);
    const QString home = qEnvironmentVariable("HOME");
    // Both helpers hold the dialog variable by reference, so they follow it to the second dialog
    // opened further down. This one returns nullptr for a missing row, which the checks use to
    // prove that a row is not there.
    const auto field = [&dialog](const QString& name) {
        return dialog->findChild<QLineEdit*>(name);
    };
    const auto click = [&dialog](const QString& name) {
        auto* button = dialog->findChild<QPushButton*>(name);
        // A missing button returns from the lambda only; the test is marked as failed and goes on.
        QVERIFY2(button, qPrintable("no button " + name));
        button->click();
    };
    // The first row has the key's name without a number, the later ones end in _2 and _3. It is
    // there even when no backup is set.
    QVERIFY2(field("download_backup") && field("download_backup")->text().isEmpty(),
             "no empty row for a first backup folder");
    QVERIFY2(!field("download_backup_2"), "a second row before Add");
    setField(dialog, Settings::BackupKey, "~/a");
    click("pushButtonAddBackup");
    QVERIFY2(field("download_backup_2"), "Add gave no row");
    // A widget in an inactive window never has the focus, and a test platform may not activate the
    // dialog, so focus is asked for only when it is active.
    QVERIFY2(field("download_backup_2")->hasFocus() || !dialog->isActiveWindow(),
             "the new row does not have the focus");
    field("download_backup_2")->setText("/mnt/b");
    click("pushButtonAddBackup");
    field("download_backup_3")->setText("/mnt/c");
    // The rows hold ~/a, /mnt/b and /mnt/c. With the second one gone the third takes its name, so
    // /mnt/c is then found as download_backup_2.
    click("pushButtonRemoveBackup_2");
    // Looked up right after the click, so the old name must be gone at once and not only when the
    // event loop runs.
    QVERIFY2(!field("download_backup_3"), "Remove left the last row");
    QCOMPARE(field("download_backup_2")->text(), QString("/mnt/c"));
    // values() gives the rows as typed, joined by a newline; "~/" is expanded only when the file
    // is read.
    QCOMPARE(dialog->values().value(Settings::BackupKey), QString("~/a\n/mnt/c"));

    // A refused row is said and has the focus; nothing is written.
    click("pushButtonAddBackup");
    field("download_backup_3")->setText("usb");
    click("pushButtonSaveSettings");
    QVERIFY2(dialog->isVisible(), "the dialog closed on a refused backup folder");
    QCOMPARE(dialog->findChild<QLabel*>("labelSettingsProblem")->text(),
             QString("Backup folder (empty: none) must be a full path, starting with / or ~/."));
    QVERIFY2(field("download_backup_3")->hasFocus() || !dialog->isActiveWindow(),
             "the refused row does not have the focus");
    // The two good rows are not saved either: one refused row holds back the whole Save.
    QCOMPARE(Settings::read().backupFolders, QStringList());
    // The dialog still holds ~/a and /mnt/c, so taking out the refused row is enough for the next
    // Save to go through.
    click("pushButtonRemoveBackup_3");

    click("pushButtonSaveSettings");
    QTRY_VERIFY2(window->findChild<SettingsDialog*>() == nullptr, "the dialog stayed after Save");
    const QStringList saved{home + "/a", "/mnt/c"};
    QCOMPARE(Settings::readFile(TestEnvironment::settingsPath()).backupFolders, saved);
    QCOMPARE(Settings::current().backupFolders, saved);
    // The window offers each folder to open.
    auto* open = window->findChild<QPushButton*>("pushButtonOpenFolder");
    // One entry for the download folder and two for the backups make 3.
    QVERIFY2(open->menu() && open->menu()->actions().size() == 3,
             "the Open folder menu does not list the download folder and both backups");
    const QString tip = window->findChild<QLabel*>("labelDownloadFolder")->toolTip();
    QVERIFY2(tip.contains("\nBackup folder: " + home + "/a\nBackup folder: /mnt/c"),
             qPrintable("the tooltip does not list both backups in order: " + tip));

    // The next dialog shows them, and removing both saves none.
    dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(field("download_backup")->text(), home + "/a");
    QCOMPARE(field("download_backup_2")->text(), QString("/mnt/c"));
    // Removing the first row moves /mnt/c up into its name, so the same button name is clicked
    // again to remove the second.
    click("pushButtonRemoveBackup");
    QCOMPARE(field("download_backup")->text(), QString("/mnt/c"));
    click("pushButtonRemoveBackup");
    // An empty row stands for no folder: the Save that follows must write an empty list, not a
    // folder without a name.
    QVERIFY2(field("download_backup") && field("download_backup")->text().isEmpty(),
             "removing the only row left no empty one");
    click("pushButtonSaveSettings");
    QTRY_VERIFY2(window->findChild<SettingsDialog*>() == nullptr, "the dialog stayed after Save");
    QCOMPARE(Settings::readFile(TestEnvironment::settingsPath()).backupFolders, QStringList());
    QVERIFY2(window->findChild<QPushButton*>("pushButtonOpenFolder")->menu() == nullptr,
             "no backup and still a menu");
}

// The sentence is compared as a whole, so a row proves that the value is refused and that the
// right field is named. The address, port and folder rules are each tried on two fields, which
// would show a rule tied to the wrong one.
void tst_SettingsDialog::refusedAsTheReaderRefuses_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("said");

    QTest::newRow("host name") << "camera/address"
                               << "camera.local"
                               << "Camera address must be an IPv4 address: four numbers from 0 "
                                  "to 255.";
    // 256 is the first number an octet cannot hold, so the bound itself is tried.
    QTest::newRow("octet over 255")
        << "ground/address"
        << "127.0.0.256"
        << "Ground host address must be an IPv4 address: four numbers from 0 to 255.";
    // A number, but just below the range; the next row tries a value that is no number at all.
    QTest::newRow("port 0") << "control/port"
                            << "0"
                            << "Control host port must be a port from 1 to 65535.";
    QTest::newRow("port text") << "camera/port"
                               << "http"
                               << "Camera port must be a port from 1 to 65535.";
    QTest::newRow("relative folder") << "download/folder"
                                     << "dives/DCIM"
                                     << "Download folder must be a full path, starting with / "
                                        "or ~/.";
    // An empty download folder is refused, whereas an empty backup row means that there is none.
    QTest::newRow("empty folder") << "download/folder"
                                  << ""
                                  << "Download folder must be a full path, starting with / or ~/.";
    QTest::newRow("relative backup")
        << "download/backup"
        << "usb"
        << "Backup folder (empty: none) must be a full path, starting with / or ~/.";
    // One below the lowest number of minutes allowed.
    QTest::newRow("no wait") << "download/wait_minutes"
                             << "0"
                             << "Wait for a silent camera (minutes) must be a whole number from "
                                "1 to 480.";
}

// A value the INI reader would ignore is not written: the dialog stays
// open and says which field and why, and the file is as it was.
void tst_SettingsDialog::refusedAsTheReaderRefuses()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, said);
    // The file is read before the window is made, so a write at any moment up to the refused Save
    // would show as a difference.
    QFile file(TestEnvironment::settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    window = new MainWindow;
    SettingsDialog* dialog = openDialog();
    QVERIFY(dialog);
    // The text behind qPrintable() lives until the end of this statement, which covers the whole
    // call.
    setField(dialog, qPrintable(key), value);
    dialog->findChild<QPushButton*>("pushButtonSaveSettings")->click();

    QVERIFY2(dialog->isVisible(), "the dialog closed on a refused value");
    auto* problem = dialog->findChild<QLabel*>("labelSettingsProblem");
    QVERIFY(problem);
    QVERIFY2(problem->isVisible(), "the refusal is not shown");
    QCOMPARE(problem->text(), said);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // The settings in force must not have moved either: they still equal those of the unchanged
    // file.
    QCOMPARE(Settings::current().values(), Settings::read().values());
}

// The language chosen is the next window's, in the file the settings come
// from.
void tst_SettingsDialog::languageSurvivesARestart()
{
    window = new MainWindow;
    auto* combo = window->findChild<QComboBox*>("comboBox");
    combo->setCurrentIndex(combo->findText("Chinese"));
    delete window;
    window = nullptr;
    // The write of the language may still be under way when the window is gone, so it has to be
    // waited for before the file is read.
    Settings::waitForWrites();
    // The file holds the code "zh", not the name shown in the box.
    QCOMPARE(QSettings(TestEnvironment::settingsPath(), QSettings::IniFormat)
                 .value("window/language")
                 .toString(),
             QString("zh"));

    Settings::apply(Settings::read());
    window = new MainWindow;
    combo = window->findChild<QComboBox*>("comboBox");
    QCOMPARE(combo->currentText(), QString("Chinese"));
    // A button's text shows that the whole window came up in Chinese and not just that the box was
    // set to it.
    QCOMPARE(CardWindow::button(window, "pushButtonLinkKELPY")->text(),
             TranslationTable::chinese(TranslationTable::numberOf("Link Device")));

    // The way back must be kept as well, since a start that only ever looked for Chinese would
    // pass the first half.
    combo->setCurrentIndex(combo->findText("English"));
    delete window;
    window = nullptr;
    Settings::waitForWrites();
    Settings::apply(Settings::read());
    window = new MainWindow;
    QCOMPARE(window->findChild<QComboBox*>("comboBox")->currentText(), QString("English"));
    QCOMPARE(CardWindow::button(window, "pushButtonLinkKELPY")->text(), QString("Link Device"));
}

// New addresses do not move a camera or a link in use: the camera's and the
// hosts' are taken at the next Link Device click, by the probe and the browse.
void tst_SettingsDialog::addressesAtTheNextLinkClick()
{
    QTcpServer camera, ground, control;
    // listen() without a port takes a free one, so the three hosts differ. A connection stays
    // pending until it is fetched, which nothing here does, so hasPendingConnections() tells
    // whether a server was ever reached.
    for (QTcpServer* server : {&camera, &ground, &control}) {
        QVERIFY(server->listen(QHostAddress("127.0.0.1")));
    }
    // Made before the new ports are saved, so it starts with the ones from init().
    window = new MainWindow;
    SettingsDialog* dialog = openDialog();
    QVERIFY(dialog);
    setField(dialog, Settings::CameraPortKey, QString::number(camera.serverPort()));
    setField(dialog, Settings::GroundPortKey, QString::number(ground.serverPort()));
    setField(dialog, Settings::ControlPortKey, QString::number(control.serverPort()));
    dialog->findChild<QPushButton*>("pushButtonSaveSettings")->click();
    QTRY_VERIFY2(window->findChild<SettingsDialog*>() == nullptr, "the dialog stayed after Save");

    // Before the click the browse still asks the camera of the start.
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    QVERIFY2(!camera.hasPendingConnections(), "the new camera was asked before a Link click");

    CardWindow::button(window, "pushButtonLinkKELPY")->click();
    QTRY_VERIFY2(ground.hasPendingConnections(), "the probe did not reach the new ground host");
    QTRY_VERIFY2(control.hasPendingConnections(), "the probe did not reach the new control host");
    // The server takes the connection but sends no reply, so the test waits for the connection and
    // not for the end of the browse.
    CardWindow::button(window, "pushButtonEnterTFcard")->click();
    QTRY_VERIFY2(camera.hasPendingConnections(), "the browse did not reach the new camera");
}

// The values are the names in the window's language box, where the test looks them up.
void tst_SettingsDialog::dialogInTheWindowsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("english") << "English";
    QTest::newRow("chinese") << "Chinese";
}

// The dialog, its refusal and the menu entry speak the window's language.
void tst_SettingsDialog::dialogInTheWindowsLanguage()
{
    QFETCH(QString, language);
    const bool chinese = language == "Chinese";
    // Both languages go through the table by the English source, so each check below is written
    // once and serves both rows.
    auto text = [chinese](const char* source) {
        const int row = TranslationTable::numberOf(source);
        return chinese ? TranslationTable::chinese(row) : TranslationTable::source(row);
    };
    window = new MainWindow;
    auto* combo = window->findChild<QComboBox*>("comboBox");
    combo->setCurrentIndex(combo->findText(language));
    // The entry in the open window must follow the switch, whereas the dialog is made only after
    // it.
    QCOMPARE(window->findChild<QAction*>("actionSettings")->text(), text("Settings"));
    SettingsDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), text("Settings"));
    QCOMPARE(dialog->findChild<QPushButton*>("pushButtonSaveSettings")->text(), text("Save"));
    QCOMPARE(dialog->findChild<QPushButton*>("pushButtonCancelSettings")->text(), text("Cancel"));
    auto* port = dialog->findChild<QLineEdit*>("camera_port");
    QVERIFY(port);
    // The label is reached through the layout: the dialog's first layout item must be the form,
    // which knows the label that goes with a field. Putting something before the form breaks this
    // lookup.
    auto* label = qobject_cast<QLabel*>(
        qobject_cast<QFormLayout*>(dialog->layout()->itemAt(0)->layout())->labelForField(port));
    QVERIFY2(label, "the camera port has no label");
    QCOMPARE(label->text(), text("Camera port:"));

    port->setText("0");
    dialog->findChild<QPushButton*>("pushButtonSaveSettings")->click();
    QString name = text("Camera port:");
    // The refusal names the field without its colon, so "Camera port:" becomes "Camera port". One
    // character is cut, whichever colon the language uses.
    name.chop(1);
    // Each arg() fills the lowest placeholder left: the name goes to %1, 1 to %2 and 65535 to %3.
    // In English that gives "Camera port must be a port from 1 to 65535."
    QCOMPARE(dialog->findChild<QLabel*>("labelSettingsProblem")->text(),
             text("%1 must be a port from %2 to %3.").arg(name).arg(1).arg(65535));
    // The refused Save left the dialog open, so Cancel is tried on a dialog that still holds a bad
    // value.
    dialog->findChild<QPushButton*>("pushButtonCancelSettings")->click();
    QTRY_VERIFY2(window->findChild<SettingsDialog*>() == nullptr, "Cancel left the dialog open");
    TestEnvironment::startInEnglish();
}

// The moc file is included below because the classes with Q_OBJECT are declared in this source
// file and not in a header.
QTEST_MAIN(tst_SettingsDialog)
#include "tst_settingsdialog.moc"
