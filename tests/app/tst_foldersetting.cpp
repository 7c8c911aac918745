#include "CardWindow.h"
#include "MainWindow.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

// A download/folder setting that is not a full path is said in the window,
// with the folder used instead, not only in a debug line. The settings are
// read once per process, so this test has a process of its own.
class tst_FolderSetting : public QObject
{
    Q_OBJECT

private slots:
    void relativeFolderIsSaid();
    void relativeBackupIsSaid();
};

void tst_FolderSetting::relativeFolderIsSaid()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    TestEnvironment::writeLoopbackSettings({9, 9, 9});
    {
        QSettings file(TestEnvironment::settingsPath(), QSettings::IniFormat);
        file.setValue("download/folder", "dives/DCIM");
    }
    QCOMPARE(Settings::current().cameraAddress, QString("127.0.0.1"));
    QVERIFY(Settings::current().downloadFolderRefused);
    MainWindow window;
    const QString used = qEnvironmentVariable("HOME") + "/Desktop/DCIM";
    QCOMPARE(
        CardWindow::status(&window),
        QString("The download folder setting dives/DCIM is not a full path: using %1.").arg(used));
}

// The backup folder's value by the same rule: said, and no backup is made
// (the display names the download folder alone).
void tst_FolderSetting::relativeBackupIsSaid()
{
    TestEnvironment::writeLoopbackSettings({9, 9, 9});
    {
        QSettings file(TestEnvironment::settingsPath(), QSettings::IniFormat);
        file.setValue("download/backup", "usb/dives");
    }
    Settings::apply(Settings::read());
    QVERIFY(Settings::current().backupFolderRefused);
    MainWindow window;
    QCOMPARE(CardWindow::status(&window),
             QString("The backup folder setting usb/dives is not a full path: no backup copy is "
                     "made."));
    QCOMPARE(window.findChild<QLabel*>("labelDownloadFolder")->text(),
             QString("Folder: ~/Desktop/DCIM"));
}

QTEST_MAIN(tst_FolderSetting)
#include "tst_foldersetting.moc"
