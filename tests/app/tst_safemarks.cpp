#include "BatchWords.h"
#include "BenchWindow.h"
#include "CardTable.h"
#include "CardWindow.h"
#include "ManifestFixture.h"
#include "ManifestSafety.h"
#include "PlentyOfRoom.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace CardWindow;

// Each row's Name cell says how safe its recording is: an icon, and the
// state in the tooltip after the whole name, in the language in force.
class tst_SafeMarks : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void marks_data();
    void marks();
    void batchMarksWhatItStored();
    void backupAsFound_data();
    void backupAsFound();

private:
    QTableWidgetItem* nameCell(const QString& name) const;
    void chooseLanguage(const QString& item);
    // A copy of the card's recording of that name at path, size bytes (other
    // bytes do not matter to a mark), dated as the camera dates it.
    bool plantCopy(const QString& path, int size) const;
};

namespace {
// Recorded in the download folder's manifest and intact.
const char SafeName[] = "A0001.MP4";
// In the download folder with the camera's size, recorded nowhere.
const char DownloadedName[] = "B0002.MP4";
// Not in the download folder.
const char MissingName[] = "C0003.MP4";
// Smallest file size in bytes: the card's files are 3000, 3001 and 3002 bytes long, in the order
// safe, downloaded, missing. init() repeats the first two sizes by hand, so a change to the order
// or the step has to be made in both places.
constexpr int BaseSize = 3000;

// Upper limit for the wait; qWaitFor returns as soon as its condition holds, so a quick batch does
// not take the full minute.
constexpr int BatchWaitMs = 60000;
} // namespace

void tst_SafeMarks::initTestCase()
{
    QVERIFY2(startCamera(), qPrintable(failure()));
    int size = BaseSize;
    for (const char* name : {SafeName, DownloadedName, MissingName}) {
        QVERIFY(TestEnvironment::writeFile(cardDir + "/" + name, QByteArray(size++, 'c')));
    }
}

bool tst_SafeMarks::plantCopy(const QString& path, int size) const
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'd')) == size &&
           file.flush() &&
           file.setFileTime(cameraDateOf(cardDir + "/" + QFileInfo(path).fileName()),
                            QFileDevice::FileModificationTime);
}

void tst_SafeMarks::cleanupTestCase()
{
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

void tst_SafeMarks::init()
{
    QDir(dcimFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(dcimFolder()));
    // The same sizes as on the card; other bytes do not matter to a mark.
    QVERIFY(plantCopy(dcimFolder() + SafeName, BaseSize));
    QVERIFY(plantCopy(dcimFolder() + DownloadedName, BaseSize + 1));
    QVERIFY2(ManifestFixture::record(dcimFolder(), {SafeName}), "the manifest was not written");
    openWindow();
}

void tst_SafeMarks::cleanup()
{
    closeWindow();
    Settings settings = Settings::current();
    settings.backupFolders.clear();
    Settings::apply(settings);
}

// Finds the row by name, so the tests do not depend on the listing order. Returns null when the
// name is not listed.
QTableWidgetItem* tst_SafeMarks::nameCell(const QString& name) const
{
    const int row = rowNames(window).indexOf(name);
    return row < 0 ? nullptr : table(window)->item(row, CardTable::NameColumn);
}

// The item must match an entry exactly: findText gives -1 otherwise, and index -1 empties the
// combo box instead of choosing a language.
void tst_SafeMarks::chooseLanguage(const QString& item)
{
    auto* combo = window->findChild<QComboBox*>("comboBox");
    combo->setCurrentIndex(combo->findText(item));
}

void tst_SafeMarks::marks_data()
{
    QTest::addColumn<QStringList>("languages"); // chosen one after another, after the browse
    QTest::addColumn<QString>("safe");
    QTest::addColumn<QString>("downloaded");
    QTest::addColumn<QString>("notDownloaded");

    const QString english[] = {"Safe: verified in the download folder",
                               "Downloaded, not verified in every folder", "Not downloaded"};
    // Chooses no language, so this row needs a window that starts in English. The last row expects
    // the same words after Chinese and back, on cells that the browse has already filled.
    QTest::newRow("english") << QStringList() << english[0] << english[1] << english[2];
    QTest::newRow("chinese") << QStringList{"Chinese"}
                             << QString::fromUtf8("安全：已在下载文件夹中校验")
                             << QString::fromUtf8("已下载，尚未在每个文件夹中校验")
                             << QString::fromUtf8("未下载");
    QTest::newRow("chinese, then english")
        << QStringList{"Chinese", "English"} << english[0] << english[1] << english[2];
}

void tst_SafeMarks::marks()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, safe);
    QFETCH(QString, downloaded);
    QFETCH(QString, notDownloaded);
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    for (const QString& language : languages) {
        chooseLanguage(language);
    }
    struct Expected
    {
        const char* name;
        ManifestSafety::State state;
        QString words;
    };
    const Expected rows[] = {{SafeName, ManifestSafety::State::Safe, safe},
                             {DownloadedName, ManifestSafety::State::Downloaded, downloaded},
                             {MissingName, ManifestSafety::State::NotDownloaded, notDownloaded}};
    // Gathered in the order of rows, so index 0 is the safe recording and index 1 the downloaded
    // one.
    QList<qint64> icons;
    for (const Expected& row : rows) {
        const QTableWidgetItem* cell = nameCell(row.name);
        QVERIFY2(cell != nullptr, qPrintable(QString(row.name) + " is not listed"));
        QCOMPARE(cell->toolTip(), QString(row.name) + "\n" + row.words);
        QCOMPARE(cell->data(CardTable::SafeStateRole).toInt(), int(row.state));
        QVERIFY2(cell->icon().isNull() == (row.state == ManifestSafety::State::NotDownloaded),
                 qPrintable(QString(row.name) + ": an icon only for a downloaded recording"));
        icons << cell->icon().cacheKey();
        QCOMPARE(cell->text(), QString(row.name));
    }
    QVERIFY2(icons.at(0) != icons.at(1), "safe and downloaded show the same icon");
    QCOMPARE(table(window)->columnCount(), 4);
}

// The batch's end marks again: a recording it stored is no longer "not downloaded".
void tst_SafeMarks::batchMarksWhatItStored()
{
    QVERIFY(setLinked(window, true));
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    const QTableWidgetItem* cell = nameCell(MissingName);
    QVERIFY2(cell != nullptr, "the recording is not listed");
    QCOMPARE(cell->data(CardTable::SafeStateRole).toInt(),
             int(ManifestSafety::State::NotDownloaded));
    table(window)->clearSelection();
    clickRow(window, table(window)->row(cell), Qt::NoModifier);
    QPushButton* download = button(window, "pushButtonDownloadFile");
    download->click();
    QVERIFY2(QTest::qWaitFor([download] { return download->isEnabled(); }, BatchWaitMs),
             "the batch did not end");
    QVERIFY2(QFile::exists(dcimFolder() + MissingName), "the recording was not stored");
    cell = nameCell(MissingName);
    QTRY_VERIFY2(cell->data(CardTable::SafeStateRole).toInt() !=
                     int(ManifestSafety::State::NotDownloaded),
                 qPrintable("still marked after the batch: " + cell->toolTip()));
    QVERIFY2(!cell->icon().isNull(), "a stored recording shows no icon");
    QVERIFY2(cell->toolTip().startsWith(QString(MissingName) + "\n"), qPrintable(cell->toolTip()));
}

void tst_SafeMarks::backupAsFound_data()
{
    QTest::addColumn<QString>("kind"); // how the backup folder is found
    QTest::addColumn<QString>("verified");
    QTest::addColumn<QString>("note"); // %1: the backup folder as set
    QTest::addColumn<bool>("alert");   // red: the backup gets no copy

    QTest::newRow("a drive not plugged in")
        << "absent"
        << "verified in the download folder"
        << "The backup folder is not there: %1 (is the drive plugged in?)" << true;
    QTest::newRow("the download folder through a link")
        << "link"
        << "verified in the download folder"
        << "There is one copy: the backup folder is the download folder (%1)." << true;
    QTest::newRow("on the download folder's disk")
        << "oneDisk"
        << "verified in the download folder and its backup (2 copies on one disk count as one)"
        << "The backup folder %1 is on the download folder's disk: 2 copies on one disk count "
           "as one."
        << false;
    QTest::newRow("on another disk") << "otherDisk"
                                     << "verified in 2 folders"
                                     << "" << false;
}

// The marks, the batch and the Format question count a backup as the file
// system has it: a drive that is not plugged in (its mount point empty) holds
// nothing and is never made, and says so in red; the download folder by
// another name is one copy; two folders on one disk are one copy. Only a
// backup on a disk of its own is "verified in 2 folders".
void tst_SafeMarks::backupAsFound()
{
    QFETCH(QString, kind);
    QFETCH(QString, verified);
    QFETCH(QString, note);
    QFETCH(bool, alert);

    const QString home = qEnvironmentVariable("HOME");
    std::unique_ptr<QTemporaryDir> elsewhere;
    QString backup;
    if (kind == "absent") {
        QVERIFY(QDir().mkpath(home + "/media/usb"));
        backup = home + "/media/usb/dives";
    } else if (kind == "link") {
        backup = home + "/alias";
        QFile::remove(backup);
        QVERIFY(QFile::link(QDir::cleanPath(dcimFolder()), backup));
    } else {
        if (kind == "otherDisk") {
            const QString device = TestEnvironment::otherDevice(home);
            if (device.isEmpty()) {
                QSKIP("no folder on another device than the test's home (/dev/shm)");
            }
            elsewhere = std::make_unique<QTemporaryDir>(device + "/kelpy-XXXXXX");
            QVERIFY(elsewhere->isValid());
            backup = elsewhere->path() + "/dives";
        } else {
            backup = home + "/usb";
            QDir(backup).removeRecursively();
        }
        // The safe recording has its copy there too.
        QVERIFY(QDir().mkpath(backup));
        QVERIFY(plantCopy(backup + "/" + SafeName, BaseSize));
        QVERIFY2(ManifestFixture::record(backup, {SafeName}), "the manifest was not written");
    }
    const QString said = note.isEmpty() ? note : note.arg(backup);
    Settings settings = Settings::current();
    settings.backupFolders = QStringList{backup};
    Settings::apply(settings);
    openWindow();
    QVERIFY(setLinked(window, true));

    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    const QTableWidgetItem* safe = nameCell(SafeName);
    QVERIFY2(safe != nullptr, "the safe recording is not listed");
    // A backup asked for and not there: nothing is safe until it has its copy.
    const QString state =
        kind == "absent" ? "Downloaded, not verified in every folder" : "Safe: " + verified;
    QCOMPARE(safe->toolTip(), QString(SafeName) + "\n" + state + (alert ? "\n" + said : QString()));

    // Every row through a batch: the batch says the note in front, in red
    // when the backup gets no copy, from its start to its summary.
    table(window)->clearSelection();
    for (int row = 0; row < table(window)->rowCount(); ++row) {
        clickRow(window, row, Qt::ControlModifier);
    }
    QPushButton* download = button(window, "pushButtonDownloadFile");
    QStatusBar* bar = window->statusBar();
    // Each text the bar shows from the click on, whole (its tooltip), and
    // whether in red: the batch may be over before a wait would look.
    QList<QPair<QString, bool>> texts;
    const QMetaObject::Connection seen =
        connect(bar, &QStatusBar::messageChanged, this, [&texts, bar](const QString&) {
            texts << qMakePair(bar->toolTip(),
                               bar->palette().color(QPalette::WindowText) == QColor("red"));
        });
    download->click();
    QVERIFY2(QTest::qWaitFor([download] { return download->isEnabled(); }, BatchWaitMs),
             "the batch did not end");
    disconnect(seen);
    if (alert) {
        // The first progress, once the folders are looked at.
        int first = 0;
        while (first < texts.size() && texts.at(first).first == BatchWords::preparing()) {
            ++first;
        }
        QVERIFY2(first < texts.size(), "the batch showed no progress");
        QVERIFY2(texts.at(first).first.startsWith(said),
                 qPrintable("the batch's start does not say it: " + texts.at(first).first));
        QVERIFY2(texts.at(first).second, "the batch's start is not red");
    }
    QVERIFY2(QFile::exists(dcimFolder() + MissingName), "the recording was not stored");
    // Next to the card's verdict, which leads.
    QVERIFY2(waitForVerdict(window), "the summary's verdict did not come");
    QVERIFY2(afterVerdict(window).startsWith(said),
             qPrintable("the summary does not lead with it: " + status(window)));
    QVERIFY2(!alert || bar->palette().color(QPalette::WindowText) == QColor("red"),
             "the summary is not red");
    if (kind == "absent") {
        QVERIFY2(!QFileInfo::exists(backup), "the backup folder of a drive not there was made");
        QVERIFY2(QDir(home + "/media/usb")
                     .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 "something was made in the empty mount point");
    }

    // The Format question (answered No) after the batch stored everything.
    BoxAnswerer boxes(window, BoxAnswerer::No);
    button(window, "pushButtonFormatCard")->click();
    QVERIFY2(waitForCard(window), "the card's requests did not end");
    QCOMPARE(boxes.questions().size(), 1);
    const BoxAnswerer::Seen question = boxes.questions().first();
    if (kind == "absent") {
        QVERIFY2(question.text.startsWith("3 of its 3 recordings are not safe yet"),
                 qPrintable("copies without the backup asked for counted safe: " + question.text));
        QCOMPARE(question.defaultButton, QMessageBox::No);
    } else {
        QVERIFY2(question.text.contains("are safe: " + verified + "."),
                 qPrintable("the question does not count the copies so: " + question.text));
    }
    QVERIFY2(kind == "otherDisk" || !question.text.contains("2 folders"),
             qPrintable("copies that are not on two disks counted as two: " + question.text));
    QVERIFY2(question.informative.contains(said.toHtmlEscaped()),
             qPrintable("the question does not say it: " + question.informative));
    QVERIFY2(
        question.informative.contains("color:red") == alert,
        qPrintable("the note is red only when the backup gets no copy: " + question.informative));
    if (kind == "absent") {
        QVERIFY2(!QFileInfo::exists(backup), "the backup folder was made");
    }
}

QTEST_MAIN(tst_SafeMarks)
#include "tst_safemarks.moc"
