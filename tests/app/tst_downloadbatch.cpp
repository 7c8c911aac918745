#include "BatchEngine.h"
#include "BenchWindow.h"
#include "CardWindow.h"
#include "DownloadFileThread.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "PlentyOfRoom.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <memory>

using namespace CardWindow;

namespace {
constexpr int BatchWaitMs = 30000;
constexpr int CardFiles = 8;
constexpr int SlowFileBytes = 2 * 1024 * 1024;
const QByteArray OlderCopy = "older copy of the recording";

QString nameOf(int row)
{
    return QString("20261218_1015%1.MP4").arg(row, 2, 10, QChar('0'));
}

QByteArray recordingOf(int row, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 31 + row * 7 + i / 4093) & 0xFF);
    }
    return bytes;
}
} // namespace

// The download batch against the bench simulator's camera: one file at a
// time, highest selected row first, with the counter and caption fields, the
// progress bar and the button, and the files that land in the desktop's DCIM.
class tst_DownloadBatch : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void batch();
    void failedFilesDoNotStopTheBatch_data();
    void failedFilesDoNotStopTheBatch();
    void batchKeepsItsNames_data();
    void batchKeepsItsNames();
    void nothingWithoutLink();
    void progressScale_data();
    void progressScale();
    void closingDuringTransfer_data();
    void closingDuringTransfer();
    void keyboardFocusFollowsTheBatch();
    void closingAsksFirst_data();
    void closingAsksFirst();
    void cardWideAsksOfAFreshReading_data();
    void cardWideAsksOfAFreshReading();
    void backupSettingMakesASecondCopy();
    void twoBackupsCountedByDisk_data();
    void twoBackupsCountedByDisk();

private:
    void writeCard();

    QList<QByteArray> recordings;
};

void tst_DownloadBatch::initTestCase()
{
    QVERIFY2(startCamera(), qPrintable(failure()));
    for (int row = 0; row < CardFiles; ++row) {
        recordings << recordingOf(row, 5000 + row * 37000);
    }
}

void tst_DownloadBatch::cleanupTestCase()
{
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

void tst_DownloadBatch::init()
{
    QVERIFY(camera.command("camera-fault none"));
    writeCard();
    QDir(dcimFolder()).removeRecursively();
    QVERIFY2(openLinked(), "the window must show and take the link report");
}

void tst_DownloadBatch::cleanup()
{
    closeWindow();
}

void tst_DownloadBatch::writeCard()
{
    QVERIFY(emptyCard());
    for (int row = 0; row < recordings.size(); ++row) {
        QFile file(cardDir + "/" + nameOf(row));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(recordings.at(row)), qint64(recordings.at(row).size()));
    }
}

void tst_DownloadBatch::batch()
{
    browseAndSelect({1, 4, 6});
    QLineEdit* counter = field(window, "lineEditDownloadProgress");
    QLineEdit* caption = field(window, "lineEditDownloadLabel");
    QSignalSpy counterSpy(counter, &QLineEdit::textChanged);
    QSignalSpy captionSpy(caption, &QLineEdit::textChanged);
    QSignalSpy progressSpy(bar(window), &QProgressBar::valueChanged);

    button(window, "pushButtonDownloadFile")->click();
    QVERIFY2(!button(window, "pushButtonDownloadFile")->isEnabled(),
             "the button stays enabled while a file comes in");
    QVERIFY2(bar(window)->isVisible(), "the bar is hidden while a file comes in");
    // The caption is set at the start of a batch and emptied at its end.
    QTRY_COMPARE_WITH_TIMEOUT(captionSpy.count(), 2, BatchWaitMs);

    QStringList counterTexts;
    for (const QList<QVariant>& change : counterSpy) {
        counterTexts << change.at(0).toString();
    }
    QCOMPARE(counterTexts, QStringList({"1/3", "2/3", "3/3", ""}));
    QCOMPARE(captionSpy.at(0).at(0).toString(), QString("Download Progress:"));
    QVERIFY(caption->text().isEmpty());
    QVERIFY2(!bar(window)->isVisible(), "the bar stays shown after the batch");
    QVERIFY(button(window, "pushButtonDownloadFile")->isEnabled());

    QVERIFY(camera.waitForGets(3));
    QCOMPARE(fetchedNames(), QStringList({nameOf(1), nameOf(4), nameOf(6)}));
    // The recordings, the parts' folder with nothing left in it, and the manifest.
    QCOMPARE(QDir(dcimFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({".partial", nameOf(1), nameOf(4), nameOf(6), "ascmhl"}));
    QCOMPARE(partEntries(), QStringList());
    QList<int> values;
    for (const QList<QVariant>& change : progressSpy) {
        values << change.at(0).toInt();
    }
    for (const int row : {1, 4, 6}) {
        QVERIFY2(contentOf(dcimFolder() + nameOf(row)) == recordings.at(row),
                 qPrintable("the stored file differs from the card's: " + nameOf(row)));
        QVERIFY2(values.contains(recordings.at(row).size()),
                 qPrintable("the bar never showed the whole of " + nameOf(row)));
    }
}

void tst_DownloadBatch::failedFilesDoNotStopTheBatch_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("removeMiddle");
    QTest::addColumn<QStringList>("stored");

    // Row 4's recording vanishes from the card: the camera answers 404.
    QTest::newRow("middle file missing")
        << QByteArray("none") << true << QStringList({nameOf(1), nameOf(6)});
    QTest::newRow("every body cut short") << QByteArray("cut") << false << QStringList();
    QTest::newRow("every reply 404") << QByteArray("404") << false << QStringList();
}

void tst_DownloadBatch::failedFilesDoNotStopTheBatch()
{
    QFETCH(QByteArray, fault);
    QFETCH(bool, removeMiddle);
    QFETCH(QStringList, stored);

    browseAndSelect({1, 4, 6});
    if (removeMiddle) {
        QVERIFY(QFile::remove(cardDir + "/" + nameOf(4)));
    }
    QVERIFY(camera.command("camera-fault " + fault));
    // Files of another size under two of the names.
    QVERIFY(QDir().mkpath(dcimFolder()));
    for (const int row : {4, 6}) {
        QFile older(dcimFolder() + nameOf(row));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write(OlderCopy);
    }
    QSignalSpy counterSpy(field(window, "lineEditDownloadProgress"), &QLineEdit::textChanged);
    QSignalSpy captionSpy(field(window, "lineEditDownloadLabel"), &QLineEdit::textChanged);

    button(window, "pushButtonDownloadFile")->click();
    // The caption is set at the start of a batch and emptied at its end.
    QTRY_COMPARE_WITH_TIMEOUT(captionSpy.count(), 2, BatchWaitMs);

    QCOMPARE(counterSpy.size(), 4);
    QVERIFY(button(window, "pushButtonDownloadFile")->isEnabled());
    QVERIFY(!bar(window)->isVisible());
    // A camera that answers at once yet cuts every body is asked for each
    // file again, from where it stopped, a bounded number of times.
    const int tries = fault == "cut" ? 1 + BatchEngine::MaxAnsweredRetries : 1;
    QStringList asked;
    for (const int row : {1, 4, 6}) {
        for (int i = 0; i < tries; ++i) {
            asked << nameOf(row);
        }
    }
    QVERIFY(camera.waitForGets(asked.size()));
    QCOMPARE(fetchedNames(), asked);
    // An older copy is never replaced: a complete recording goes beside it.
    for (const int row : {1, 4, 6}) {
        const QString name =
            row == 1 ? nameOf(row) : QString(nameOf(row)).replace(".MP4", "-1.MP4");
        const QString path = dcimFolder() + name;
        if (stored.contains(nameOf(row))) {
            QVERIFY2(contentOf(path) == recordings.at(row), qPrintable("not stored: " + path));
        } else {
            QVERIFY2(!QFile::exists(path), qPrintable("a failed transfer left " + path));
        }
        if (row != 1) {
            QVERIFY2(contentOf(dcimFolder() + nameOf(row)) == OlderCopy,
                     qPrintable("the older copy changed: " + nameOf(row)));
        }
    }
    // A cut transfer keeps the bytes it got in its recording's part, and
    // nothing hidden is left beside the recordings.
    const QStringList hidden = QDir(dcimFolder()).entryList({".*"}, QDir::Files | QDir::Hidden);
    QVERIFY2(hidden.isEmpty(), qPrintable("hidden files left: " + hidden.join(' ')));
    for (const QString& part : partEntries()) {
        bool known = false;
        for (const int row : {1, 4, 6}) {
            const QString expected =
                partNameOf(cardDir + "/" + nameOf(row), recordings.at(row).size());
            known = known || (part == expected &&
                              recordings.at(row).startsWith(contentOf(partsFolder() + part)));
        }
        QVERIFY2(known, qPrintable("part left: " + part));
    }
}

void tst_DownloadBatch::batchKeepsItsNames_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("browse of a changed card") << "browse";
    QTest::newRow("delete, delete all, format refused") << "delete";
}

// The rows and the selection change while the first file comes in; the batch
// still fetches the three files selected at its click.
void tst_DownloadBatch::batchKeepsItsNames()
{
    QFETCH(QString, meanwhile);

    browseAndSelect({1, 4, 6});
    QSignalSpy captionSpy(field(window, "lineEditDownloadLabel"), &QLineEdit::textChanged);
    QSignalSpy counterSpy(field(window, "lineEditDownloadProgress"), &QLineEdit::textChanged);
    button(window, "pushButtonDownloadFile")->click();

    // The rows change while the batch runs, as the browse's or the delete's
    // replies come.
    if (meanwhile == "browse") {
        QVERIFY(QFile::remove(cardDir + "/" + nameOf(0)));
        QVERIFY(QFile::remove(cardDir + "/" + nameOf(2)));
        QVERIFY2(CardWindow::browse(window), "the browse did not end");
        QCOMPARE(table(window)->rowCount(), CardFiles - 2);
    } else {
        // Nothing on the card changes under a running batch.
        table(window)->clearSelection();
        table(window)->selectRow(0);
        for (const char* name :
             {"pushButtonDeleteFile", "pushButtonDeleteAllFiles", "pushButtonFormatCard"}) {
            QVERIFY2(!button(window, name)->isEnabled(),
                     qPrintable(QString(name) + " is enabled during a batch"));
            button(window, name)->click();
        }
        QCOMPARE(table(window)->rowCount(), CardFiles);
    }
    // The caption is set at the start of a batch and emptied at its end.
    QTRY_COMPARE_WITH_TIMEOUT(captionSpy.count(), 2, BatchWaitMs);

    QCOMPARE(counterSpy.size(), 4);
    QCOMPARE(counterSpy.at(2).at(0).toString(), QString("3/3"));
    QVERIFY(camera.waitForGets(3));
    QCOMPARE(fetchedNames(), QStringList({nameOf(1), nameOf(4), nameOf(6)}));
    for (const int row : {1, 4, 6}) {
        QVERIFY2(contentOf(dcimFolder() + nameOf(row)) == recordings.at(row),
                 qPrintable("not stored: " + nameOf(row)));
    }
}

void tst_DownloadBatch::nothingWithoutLink()
{
    browseAndSelect({1, 4});
    QVERIFY(setLinked(window, false));
    button(window, "pushButtonDownloadFile")->click();
    QVERIFY2(window->findChildren<DownloadFileThread*>().isEmpty(), "a download was started");
    QVERIFY(field(window, "lineEditDownloadProgress")->text().isEmpty());
    QVERIFY(field(window, "lineEditDownloadLabel")->text().isEmpty());
    QVERIFY(!bar(window)->isVisible());
    QVERIFY(button(window, "pushButtonDownloadFile")->isEnabled());
    QVERIFY2(!QDir(dcimFolder()).exists(), "the DCIM folder was made without a download");
}

void tst_DownloadBatch::progressScale_data()
{
    QTest::addColumn<qint64>("bytesRead");
    QTest::addColumn<qint64>("totalBytes");

    const qint64 gib3 = 3LL * 1024 * 1024 * 1024;
    QTest::newRow("10000 of 10000") << qint64(10000) << qint64(10000);
    QTest::newRow("4096 of 10000") << qint64(4096) << qint64(10000);
    QTest::newRow("INT_MAX of INT_MAX") << qint64(INT_MAX) << qint64(INT_MAX);
    QTest::newRow("2 GiB of 2 GiB") << qint64(INT_MAX) + 1 << qint64(INT_MAX) + 1;
    QTest::newRow("none of 3 GiB") << qint64(0) << gib3;
    QTest::newRow("half of 3 GiB") << gib3 / 2 << gib3;
    QTest::newRow("3 GiB of 3 GiB") << gib3 << gib3;
    QTest::newRow("1 TiB less 1 of 1 TiB") << (qint64(1) << 40) - 1 << (qint64(1) << 40);
    QTest::newRow("2^62 of 2^62") << (qint64(1) << 62) << (qint64(1) << 62);
}

// Totals beyond the bar's int range are scaled: the bar shows the right share
// and ends full.
void tst_DownloadBatch::progressScale()
{
    QFETCH(qint64, bytesRead);
    QFETCH(qint64, totalBytes);

    QVERIFY(QMetaObject::invokeMethod(window, "updateDownloadFileProgress", Qt::DirectConnection,
                                      Q_ARG(qint64, bytesRead), Q_ARG(qint64, totalBytes)));
    QProgressBar* progress = bar(window);
    QVERIFY2(progress->maximum() > 0, "the bar lost its range");
    QCOMPARE(progress->minimum(), 0);
    const double shown = double(progress->value()) / progress->maximum();
    const double real = double(bytesRead) / double(totalBytes);
    QVERIFY2(qAbs(shown - real) <= 2.0 / progress->maximum(),
             qPrintable(QString("the bar shows %1 of the file, not %2").arg(shown).arg(real)));
    if (bytesRead == totalBytes) {
        QCOMPARE(progress->value(), progress->maximum());
    }
}

void tst_DownloadBatch::closingDuringTransfer_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("bodyStarted");
    // A camera that never answers, and one that sends slowly: the window waits
    // for neither.
    QTest::newRow("silent camera") << QByteArray("silent") << false;
    QTest::newRow("slow body") << QByteArray("slow") << true;
}

void tst_DownloadBatch::closingDuringTransfer()
{
    QFETCH(QByteArray, fault);
    QFETCH(bool, bodyStarted);

    {
        QFile big(cardDir + "/" + nameOf(3));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QCOMPARE(big.write(recordingOf(3, SlowFileBytes)), qint64(SlowFileBytes));
    }
    browseAndSelect({3});
    QVERIFY(QDir().mkpath(dcimFolder()));
    {
        QFile older(dcimFolder() + nameOf(3));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write(OlderCopy);
    }
    QVERIFY(camera.command("camera-fault " + fault));

    MessageLog log;
    button(window, "pushButtonDownloadFile")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<DownloadFileThread*>() != nullptr, BatchWaitMs);
    auto* thread = window->findChild<DownloadFileThread*>();
    QVERIFY2(thread != nullptr, "no download started");
    if (bodyStarted) {
        // Part of the body has been written to the temporary file.
        QTRY_VERIFY_WITH_TIMEOUT(bar(window)->value() > 0, BatchWaitMs);
        QCOMPARE(partEntries().size(), 1);
    } else {
        // The request is at the camera, which will never answer it.
        QVERIFY2(camera.waitForLine("camera: holding GET "),
                 "the request never reached the camera");
    }

    QElapsedTimer closing;
    closing.start();
    {
        // The window asks first; Yes stops the batch and lets it close.
        BoxAnswerer boxes(window, BoxAnswerer::Yes);
        QVERIFY2(window->close(), "the window did not close after Yes");
        QCOMPARE(boxes.questions().size(), 1);
    }
    delete window;
    window = nullptr;
    const qint64 waited = closing.elapsed();

    // Stopped, not waited out: well below the transfer's own idle limit.
    QVERIFY2(waited < DownloadFileThread::DefaultIdleTimeoutMs / 2,
             qPrintable(QString("closing took %1 ms").arg(waited)));
    for (const QString& line : MessageLog::lines()) {
        QVERIFY2(!line.contains("QThread"), qPrintable(line));
    }
    QVERIFY2(MessageLog::lines().contains("DownloadFileThread ~"), "the thread was not destroyed");
    // The camera saw the connection end.
    QVERIFY(camera.waitForGets(1));
    QCOMPARE(QDir(dcimFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({nameOf(3)}));
    QCOMPARE(contentOf(dcimFolder() + nameOf(3)), OlderCopy);
    // What came in stays in the recording's part, for a resume.
    const QString part = partNameOf(cardDir + "/" + nameOf(3), SlowFileBytes);
    const QStringList parts = partEntries();
    if (bodyStarted) {
        QCOMPARE(parts, QStringList({part}));
        const QByteArray kept = contentOf(partsFolder() + part);
        QVERIFY2(!kept.isEmpty() && recordingOf(3, SlowFileBytes).startsWith(kept),
                 "the part does not hold the recording's first bytes");
    } else {
        QVERIFY2(parts.isEmpty(), qPrintable("parts left: " + parts.join(' ')));
    }
}

// Download pressed from the keyboard: the focus waits on Cancel while the
// batch runs (Space cancels), and is on Download again when it ends, so the
// next key press reaches the row the pilot was on and never the table.
void tst_DownloadBatch::keyboardFocusFollowsTheBatch()
{
    browseAndSelect({1, 4});
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QPushButton* download = button(window, "pushButtonDownloadFile");
    download->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(download->hasFocus());
    QTest::keyClick(download, Qt::Key_Space);
    QVERIFY2(button(window, "pushButtonCancelDownload")->hasFocus(),
             "the focus is not on Cancel while the batch runs");
    QTRY_VERIFY_WITH_TIMEOUT(download->isEnabled(), BatchWaitMs);
    const QWidget* focused = QApplication::focusWidget();
    QVERIFY2(download->hasFocus(),
             qPrintable("the focus is on " +
                        (focused != nullptr ? focused->objectName() : QString("nothing")) +
                        " after the batch"));
}

void tst_DownloadBatch::closingAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(BoxAnswerer::No);
    QTest::newRow("Escape") << int(BoxAnswerer::Escape);
}

// Closing the window during a batch asks, No the default: anything but Yes
// keeps the window and the batch, which ends as it would have.
void tst_DownloadBatch::closingAsksFirst()
{
    QFETCH(int, answer);
    browseAndSelect({2, 5});
    QVERIFY(camera.command("camera-fault slow"));
    button(window, "pushButtonDownloadFile")->click();
    {
        BoxAnswerer boxes(window, BoxAnswerer::Answer(answer));
        QVERIFY2(!window->close(), "the window closed during a batch");
        QCOMPARE(boxes.questions().size(), 1);
        const BoxAnswerer::Seen box = boxes.questions().first();
        QCOMPARE(box.title, QString("Quit"));
        QCOMPARE(box.text, QString("A download is running. Stop it and quit? What is downloaded "
                                   "stays, and the rest resumes next time."));
        QCOMPARE(box.defaultButton, QMessageBox::No);
        QCOMPARE(box.escapeButton, QMessageBox::No);
    }
    QTRY_VERIFY_WITH_TIMEOUT(button(window, "pushButtonDownloadFile")->isEnabled(), BatchWaitMs);
    for (const int row : {2, 5}) {
        QVERIFY2(contentOf(dcimFolder() + nameOf(row)) == recordings.at(row),
                 qPrintable("the batch did not go on: " + nameOf(row)));
    }
    // Once the batch is over, the window closes without a question.
    BoxAnswerer boxes(window, BoxAnswerer::No);
    QVERIFY2(window->close(), "the window did not close after the batch");
    QVERIFY(boxes.questions().isEmpty());
}

void tst_DownloadBatch::cardWideAsksOfAFreshReading_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<bool>("addOne");
    QTest::addColumn<QString>("question");

    const QString added = nameOf(CardFiles);
    QTest::newRow("format, one added")
        << QByteArray("pushButtonFormatCard") << true
        << QString("1 of its 3 recordings is not safe yet: %1. Format anyway?").arg(added);
    QTest::newRow("delete all, one added")
        << QByteArray("pushButtonDeleteAllFiles") << true
        << QString("1 of its 3 recordings is not safe yet: %1. Delete all files anyway?")
               .arg(added);
    QTest::newRow("format, card as browsed")
        << QByteArray("pushButtonFormatCard") << false
        << QString("All 2 recordings are safe: verified in the download folder. Format the card?");
}

// Two recordings browsed and downloaded, then the camera records another:
// Delete All and Format read the card again, show it in the table and ask
// of what it holds now, naming the new recording. No sends nothing.
void tst_DownloadBatch::cardWideAsksOfAFreshReading()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(bool, addOne);
    QFETCH(QString, question);

    QDir dir(cardDir);
    for (int row = 2; row < CardFiles; ++row) {
        QVERIFY(dir.remove(nameOf(row)));
    }
    browseAndSelect({0, 1});
    button(window, "pushButtonDownloadFile")->click();
    QTRY_VERIFY_WITH_TIMEOUT(button(window, "pushButtonDownloadFile")->isEnabled(), BatchWaitMs);
    QCOMPARE(fetchedNames(), QStringList({nameOf(0), nameOf(1)}));
    if (addOne) {
        QFile file(cardDir + "/" + nameOf(CardFiles));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(recordingOf(CardFiles, 4000)), qint64(4000));
    }
    const int onCard = addOne ? 3 : 2;
    camera.clear();

    BoxAnswerer boxes(window, BoxAnswerer::No);
    button(window, buttonName.constData())->click();
    QVERIFY2(waitForCard(window), "the reading did not end");

    QCOMPARE(boxes.questions().size(), 1);
    QCOMPARE(boxes.questions().first().text, question);
    QVERIFY2(boxes.questions().first().rows == onCard,
             "the table did not show the fresh reading behind the question");
    QCOMPARE(table(window)->rowCount(), onCard);
    QVERIFY(camera.waitForGets(2 + onCard));
    for (const QByteArray& target : camera.gets()) {
        QVERIFY2(!target.endsWith(FormatTarget) && !target.endsWith(DeleteAllTarget),
                 qPrintable("sent although the answer was No: " + target));
    }
    QCOMPARE(QDir(cardDir).entryList(QDir::Files).size(), onCard);
}

QTEST_MAIN(tst_DownloadBatch)
// The backup folder of the settings gets its own copy of every recording
// from the one transfer (the camera is asked once per file), and each
// folder's lock is held while the batch runs.
void tst_DownloadBatch::backupSettingMakesASecondCopy()
{
    QTemporaryDir backup;
    QVERIFY(backup.isValid());
    Settings withBackup = Settings::current();
    withBackup.backupFolders = QStringList{backup.path()};
    QVERIFY2(openLinkedWith(withBackup), "the window must show and take the link report");

    browseAndSelect({2, 5});
    button(window, "pushButtonDownloadFile")->click();
    QTRY_VERIFY_WITH_TIMEOUT(button(window, "pushButtonDownloadFile")->isEnabled(), BatchWaitMs);
    QCOMPARE(fetchedNames(), QStringList({nameOf(2), nameOf(5)}));
    for (const QString& folder : {dcimFolder(), backup.path() + "/"}) {
        for (const int row : {2, 5}) {
            QVERIFY2(contentOf(folder + nameOf(row)) == recordings.at(row),
                     qPrintable("no faithful copy of " + nameOf(row) + " in " + folder));
        }
    }
}

void tst_DownloadBatch::twoBackupsCountedByDisk_data()
{
    QTest::addColumn<QStringList>("backups"); // HOME, OTHER and THIRD: three devices
    QTest::addColumn<QString>("safe");        // the rows' mark

    QTest::newRow("each on a disk of its own")
        << QStringList{"OTHER/a", "THIRD/b"} << "Safe: verified in 3 folders";
    QTest::newRow("both on one other disk")
        << QStringList{"OTHER/a", "OTHER/b"} << "Safe: verified in 2 folders";
    QTest::newRow("both on the download folder's disk")
        << QStringList{"HOME/a", "HOME/b"}
        << "Safe: verified in the download folder and its backup (2 copies on one disk count as "
           "one)";
}

// Two backup folders each get a verified copy from the one transfer, and a
// recording is safe in as many copies as the three folders have disks.
void tst_DownloadBatch::twoBackupsCountedByDisk()
{
    QFETCH(QStringList, backups);
    QFETCH(QString, safe);
    const QString home = qEnvironmentVariable("HOME");
    std::unique_ptr<QTemporaryDir> other;
    std::unique_ptr<QTemporaryDir> third;
    const QString otherDevice = TestEnvironment::otherDevice(home);
    if (!otherDevice.isEmpty()) {
        other = std::make_unique<QTemporaryDir>(otherDevice + "/kelpy-XXXXXX");
        QVERIFY(other->isValid());
        const QString thirdDevice = TestEnvironment::thirdDevice(home, otherDevice);
        if (!thirdDevice.isEmpty()) {
            third = std::make_unique<QTemporaryDir>(thirdDevice + "/kelpy-XXXXXX");
            QVERIFY(third->isValid());
        }
    }
    const QString written = backups.join(' ');
    if ((written.contains("OTHER") && !other) || (written.contains("THIRD") && !third)) {
        QSKIP("not as many devices with a writable folder as the row needs");
    }
    QStringList folders;
    for (QString backup : backups) {
        backup.replace("HOME", home);
        if (other) {
            backup.replace("OTHER", other->path());
        }
        if (third) {
            backup.replace("THIRD", third->path());
        }
        QDir(backup).removeRecursively();
        QVERIFY(QDir().mkpath(backup));
        folders << backup;
    }
    // In force until the marks are read: the window takes the settings
    // again once a batch ends.
    struct Restore
    {
        Settings before = Settings::current();
        ~Restore() { Settings::apply(before); }
    } restore;
    Settings withBackups = restore.before;
    withBackups.backupFolders = folders;
    Settings::apply(withBackups);
    QVERIFY2(openLinked(), "the window must show and take the link report");

    browseAndSelect({3});
    button(window, "pushButtonDownloadFile")->click();
    QTRY_VERIFY_WITH_TIMEOUT(button(window, "pushButtonDownloadFile")->isEnabled(), BatchWaitMs);
    QCOMPARE(fetchedNames(), QStringList({nameOf(3)}));
    for (const QString& folder : QStringList{dcimFolder()} + folders) {
        QVERIFY2(contentOf(folder + "/" + nameOf(3)) == recordings.at(3),
                 qPrintable("no faithful copy in " + folder));
    }
    // The mark comes from a look at every folder's history after the batch.
    const auto tip = [this] {
        const QTableWidgetItem* name =
            table(window)->findItems(nameOf(3), Qt::MatchExactly).value(0);
        return name != nullptr ? name->toolTip() : QString();
    };
    QTRY_VERIFY2(tip().split('\n').contains(safe),
                 qPrintable("the row's mark is not \"" + safe + "\": " + tip()));
}

#include "tst_downloadbatch.moc"
