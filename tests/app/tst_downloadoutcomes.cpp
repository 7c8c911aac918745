#include "BatchEngine.h"
#include "BatchWords.h"
#include "BenchWindow.h"
#include "CardWindow.h"
#include "DownloadFileThread.h"
#include "FolderLock.h"
#include "MainWindow.h"
#include "ManifestFixture.h"
#include "PartFile.h"
#include "PlentyOfRoom.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include <sys/stat.h>
#include <utime.h>

using namespace CardWindow;

namespace {
constexpr int BatchWaitMs = 30000;
constexpr int CardFiles = 8;
constexpr int BigFileBytes = 3 * 1024 * 1024;
// A file the simulator's slow camera sends in a few seconds.
constexpr int SlowFileBytes = 640 * 1024;
// A stalled camera is given up on after this long in these tests.
constexpr int ShortIdleMs = 1500;
// A cancelled transfer must have stopped within this long.
constexpr qint64 CancelBoundMs = 500;
constexpr qint64 SanitizerSlowdown = 10;
// The status bar's progress changes at most four times a second; a timer
// may fire a millisecond early.
constexpr qint64 StatusGapMs = 249;
const char Dot[] = " \u00b7 ";

QString nameOf(int row)
{
    return QString("20261218_1015%1.MP4").arg(row, 2, 10, QChar('0'));
}

QByteArray recordingOf(int row, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 29 + row * 11 + i / 4091) & 0xFF);
    }
    return bytes;
}

// The recording's date on the card: its information reply gives the card
// file's modification time as local time.
QDateTime recordedOf(int row)
{
    return QDateTime(QDate(2026, 12, 18), QTime(10, 15, row), Qt::LocalTime);
}

QStringList hiddenFiles(const QString& folder)
{
    return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden);
}
} // namespace

// How a batch ends, through the real window against the bench simulator's
// camera: every file's outcome in the status bar and on its row, in both
// languages; nothing fetched twice; cancel; progress; the stored file's mode
// and date.
class tst_DownloadOutcomes : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void failureShown_data();
    void failureShown();
    void diskFull();
    void cancel_data();
    void cancel();
    void resumeAfterCut();
    void progressText();
    void progressTakesTheWholeBar();
    void nothingFetchedTwice();
    void modeAndDate();
    void longNameLeavesTheFiguresShown();
    void summaryOutlastsTheLink();
    void unreadableManifestIsSaid();
    void roomFirst();
    void oneWriterPerFolder();
    void detailsListEveryFile();
    void changedCopyIsSaid();
    void backupCopiesCounted();
    void cutTextEndsInAnEllipsis_data();
    void cutTextEndsInAnEllipsis();
    void verdictLeads_data();
    void verdictLeads();
    void failedOpenFolderKeepsTheSummary();
    void markFollowsItsCopies_data();
    void markFollowsItsCopies();

private:
    // The window's transfers give up soon on a silent camera; writes past
    // writeLimit bytes of a part fail as on a full disk (negative: none).
    void setDisk(qint64 writeLimit = -1);
    void writeCard();
    bool runBatch();
    QString status() const;
    QString summary() const;
    QList<int> selectedRows() const;
    void chooseLanguage(const QString& item);
    // The Details box's lines of the last batch's files.
    QString detailsListed();
    // The width the bar draws its text in: up to the first widget shown at
    // its right, as QStatusBar lays its text out.
    int textRoom() const;

    // The settings each test starts from, back after one that changed them
    // however it ended.
    Settings initial;
    QList<QByteArray> recordings;
};

void tst_DownloadOutcomes::initTestCase()
{
    QVERIFY2(startCamera(), qPrintable(failure()));
    for (int row = 0; row < CardFiles; ++row) {
        recordings << recordingOf(row, 7000 + row * 41000);
    }
    initial = Settings::current();
}

void tst_DownloadOutcomes::cleanupTestCase()
{
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

void tst_DownloadOutcomes::init()
{
    QVERIFY(camera.command("camera-fault none"));
    QVERIFY(camera.command("tether restore"));
    QVERIFY(camera.command("tether rate off"));
    writeCard();
    QDir(dcimFolder()).removeRecursively();
    QVERIFY2(openLinked(), "the window must show and take the link report");
    setDisk();
}

void tst_DownloadOutcomes::setDisk(qint64 writeLimit)
{
    TransferOptions options;
    options.idleTimeoutMs = ShortIdleMs;
    options.writeLimit = writeLimit;
    window->findChild<BatchEngine*>()->setTransferOptions(options);
}

void tst_DownloadOutcomes::cleanup()
{
    closeWindow();
    Settings::apply(initial);
}

void tst_DownloadOutcomes::writeCard()
{
    QVERIFY(emptyCard());
    for (int row = 0; row < recordings.size(); ++row) {
        const QString path = cardDir + "/" + nameOf(row);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(recordings.at(row)), qint64(recordings.at(row).size()));
        file.close();
        const time_t stamp = time_t(recordedOf(row).toSecsSinceEpoch());
        const utimbuf times{stamp, stamp};
        QVERIFY(::utime(QFile::encodeName(path).constData(), &times) == 0);
    }
}

// Clicks Download File and waits until the batch is over: the button is
// enabled again.
bool tst_DownloadOutcomes::runBatch()
{
    QPushButton* download = button(window, "pushButtonDownloadFile");
    download->click();
    if (download->isEnabled()) {
        return false;
    }
    return QTest::qWaitFor([download] { return download->isEnabled(); }, BatchWaitMs) &&
           waitForVerdict(window);
}

// The whole text: the bar shows it cut to its room.
QString tst_DownloadOutcomes::status() const
{
    return window->statusBar()->toolTip();
}

// What the summary says after its verdict.
QString tst_DownloadOutcomes::summary() const
{
    return afterVerdict(window);
}

QList<int> tst_DownloadOutcomes::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : table(window)->selectionModel()->selectedRows()) {
        rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void tst_DownloadOutcomes::chooseLanguage(const QString& item)
{
    auto* combo = window->findChild<QComboBox*>("comboBox");
    combo->setCurrentIndex(combo->findText(item));
}

int tst_DownloadOutcomes::textRoom() const
{
    QStatusBar* bar = window->statusBar();
    int right = bar->width() - 12;
    for (QWidget* widget : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (widget->isVisible()) {
            right = qMin(right, widget->x() - 2);
        }
    }
    return right - 6;
}

void tst_DownloadOutcomes::failureShown_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    // Rows 6, 4 and 1 go in that order; the summary names the failed files so.
    const QString n6 = nameOf(6), n4 = nameOf(4), n1 = nameOf(1);
    QTest::newRow("file gone: 404")
        << QByteArray("gone")
        << "Downloaded 2 of 3" + QString(Dot) + "1 failed: " + n4 + " (the camera answered 404)"
        << QString::fromUtf8("已下载 2 个（共 3 个）") + Dot + QString::fromUtf8("1 个失败：") +
               n4 + QString::fromUtf8("（相机应答 404）");
    const auto all = [&](const QString& reason) {
        return "Downloaded 0 of 3" + QString(Dot) + "3 failed: " + n6 + " (" + reason + "), " + n4 +
               " (" + reason + "), " + n1 + " (" + reason + ")";
    };
    const auto allZh = [&](const char* reason) {
        const QString r = QString::fromUtf8(reason);
        return QString::fromUtf8("已下载 0 个（共 3 个）") + Dot + QString::fromUtf8("3 个失败：") +
               n6 + QString::fromUtf8("（") + r + QString::fromUtf8("）、") + n4 +
               QString::fromUtf8("（") + r + QString::fromUtf8("）、") + n1 +
               QString::fromUtf8("（") + r + QString::fromUtf8("）");
    };
    QTest::newRow("cut short") << QByteArray("cut") << all("the connection was lost")
                               << allZh("连接已断开");
    QTest::newRow("stalled") << QByteArray("stall") << all("the camera stopped sending")
                             << allZh("相机停止发送数据");
    QTest::newRow("every reply 404")
        << QByteArray("404") << all("the camera answered 404") << allZh("相机应答 404");
}

// A failure is said in words, stays on screen after the batch, marks its row
// red with the reason as tooltip and keeps exactly the failed rows selected;
// the texts follow a language switch.
void tst_DownloadOutcomes::failureShown()
{
    QFETCH(QByteArray, fault);
    QFETCH(QString, english);
    QFETCH(QString, chinese);

    browseAndSelect({1, 4, 6});
    if (fault == "gone") {
        QVERIFY(QFile::remove(cardDir + "/" + nameOf(4)));
    } else {
        QVERIFY(camera.command("camera-fault " + fault));
    }
    QVERIFY2(runBatch(), "the batch did not end");

    QCOMPARE(summary(), english);
    QCOMPARE(window->statusBar()->palette().color(QPalette::WindowText), QColor("red"));
    const QList<int> failed = fault == "gone" ? QList<int>{4} : QList<int>{1, 4, 6};
    QCOMPARE(selectedRows(), failed);
    for (const int row : {1, 4, 6}) {
        QTableWidgetItem* name = table(window)->item(row, 0);
        if (failed.contains(row)) {
            QVERIFY2(name->foreground().color() == QColor("red"),
                     qPrintable(nameOf(row) + " is not marked"));
            QVERIFY2(name->toolTip().startsWith(nameOf(row) + "\n"), qPrintable(name->toolTip()));
            QVERIFY2(name->toolTip().contains("\nDownload failed: the "),
                     qPrintable(name->toolTip()));
        } else {
            QVERIFY2(name->toolTip().startsWith(nameOf(row) + "\n") &&
                         !name->toolTip().contains("Download failed"),
                     qPrintable(nameOf(row) + " is marked: " + name->toolTip()));
            QCOMPARE(contentOf(dcimFolder() + nameOf(row)), recordings.at(row));
        }
    }
    for (const int row : failed) {
        QVERIFY2(!QFile::exists(dcimFolder() + nameOf(row)),
                 qPrintable("a failed file is stored: " + nameOf(row)));
    }
    for (const char* name :
         {"pushButtonDeleteFile", "pushButtonDeleteAllFiles", "pushButtonFormatCard"}) {
        QVERIFY2(button(window, name)->isEnabled(), name);
    }

    chooseLanguage("Chinese");
    QCOMPARE(summary(), chinese);
    QVERIFY2(table(window)
                 ->item(failed.first(), 0)
                 ->toolTip()
                 .contains(QString::fromUtf8("\n下载失败：")),
             qPrintable(table(window)->item(failed.first(), 0)->toolTip()));
    chooseLanguage("English");
    QCOMPARE(summary(), english);

    // A second click retries exactly the failed files.
    QVERIFY(camera.command("camera-fault none"));
    if (fault == "gone") {
        QFile back(cardDir + "/" + nameOf(4));
        QVERIFY(back.open(QIODevice::WriteOnly));
        back.write(recordings.at(4));
    }
    camera.clear();
    QVERIFY2(runBatch(), "the retry did not end");
    QVERIFY(camera.waitForGets(failed.size()));
    QStringList expected;
    for (const int row : failed) {
        expected << nameOf(row);
    }
    expected.sort();
    QCOMPARE(fetchedNames(), expected);
    QCOMPARE(summary(), QString("Downloaded %1 of %1").arg(failed.size()));
    for (const int row : {1, 4, 6}) {
        QCOMPARE(contentOf(dcimFolder() + nameOf(row)), recordings.at(row));
        const QString tip = table(window)->item(row, 0)->toolTip();
        QVERIFY2(tip.startsWith(nameOf(row) + "\n") && !tip.contains("Download failed"),
                 qPrintable("a stored row stays marked: " + tip));
    }
}

// A disk that fills up while a file comes in: the part-file class's fault
// hook plays the full disk (ENOSPC), so the test runs without root.
void tst_DownloadOutcomes::diskFull()
{
    browseAndSelect({5});
    setDisk(recordings.at(5).size() / 3);
    QVERIFY2(runBatch(), "the batch did not end");
    // What the full disk let in stays for a resume, and is said with its size.
    const QString reason = "the disk is full; a part of " +
                           BatchWords::bytes(recordings.at(5).size() / 3) + " is kept to resume";
    QCOMPARE(summary(),
             "Downloaded 0 of 1" + QString(Dot) + "1 failed: " + nameOf(5) + " (" + reason + ")");
    QVERIFY(!QFile::exists(dcimFolder() + nameOf(5)));
    const QString tip = table(window)->item(5, 0)->toolTip();
    QVERIFY2(tip.startsWith(nameOf(5) + "\n") && tip.endsWith("\nDownload failed: " + reason),
             qPrintable(tip));

    // Room again: the retry moves only what the full disk refused.
    setDisk();
    camera.clear();
    QVERIFY2(runBatch(), "the retry did not end");
    QCOMPARE(summary(), QString("Downloaded 1 of 1"));
    QCOMPARE(contentOf(dcimFolder() + nameOf(5)), recordings.at(5));
    QVERIFY(camera.waitForGets(1));
    // The rest, and the part's end again to show it still is the camera's.
    const qint64 keptBefore = recordings.at(5).size() / 3;
    const QByteArray rest =
        QByteArray::number(recordings.at(5).size() - keptBefore +
                           qMin<qint64>(keptBefore, DownloadFileThread::ResumeOverlapBytes));
    QCOMPARE(camera.answers(), QList<QByteArray>({"206 " + rest}));
    QVERIFY2(hiddenFiles(dcimFolder()).isEmpty() && partEntries().isEmpty(),
             qPrintable((hiddenFiles(dcimFolder()) + partEntries()).join(' ')));
}

void tst_DownloadOutcomes::cancel_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape key") << true;
}

// Cancel stops the transfer at once, starts nothing more, keeps what came
// in, and a later click resumes it.
void tst_DownloadOutcomes::cancel()
{
    QFETCH(bool, escape);

    {
        QFile big(cardDir + "/" + nameOf(3));
        QVERIFY(big.open(QIODevice::WriteOnly));
        recordings[3] = recordingOf(3, BigFileBytes);
        QCOMPARE(big.write(recordings.at(3)), qint64(BigFileBytes));
    }
    browseAndSelect({2, 3});
    QVERIFY(camera.command("camera-fault slow"));
    QPushButton* cancelButton = button(window, "pushButtonCancelDownload");
    QVERIFY2(!cancelButton->isVisible(), "Cancel is shown before the batch");
    button(window, "pushButtonDownloadFile")->click();
    QVERIFY2(cancelButton->isVisible(), "no Cancel button during the batch");
    QTRY_VERIFY_WITH_TIMEOUT(bar(window)->value() > 0, BatchWaitMs);

    QElapsedTimer stopping;
    stopping.start();
    if (escape) {
        QTest::keyClick(window, Qt::Key_Escape);
    } else {
        QTest::mouseClick(cancelButton, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(button(window, "pushButtonDownloadFile")->isEnabled(), BatchWaitMs);
    const qint64 took = stopping.elapsed();
    // The bound is the program's; a sanitizer build runs everything slower.
    const bool sanitized =
        qEnvironmentVariableIsSet("ASAN_OPTIONS") || qEnvironmentVariableIsSet("TSAN_OPTIONS");
    const qint64 bound = sanitized ? CancelBoundMs * SanitizerSlowdown : CancelBoundMs;
    QVERIFY2(took < bound, qPrintable(QString("the cancel took %1 ms").arg(took)));

    QCOMPARE(summary(), "Downloaded 0 of 2" + QString(Dot) + "cancelled: 2 not downloaded");
    QVERIFY(!cancelButton->isVisible());
    QCOMPARE(selectedRows(), QList<int>({2, 3}));
    QVERIFY2(!QFile::exists(dcimFolder() + nameOf(3)), "a cancelled file is stored");
    const QStringList parts = partEntries();
    QVERIFY2(parts.size() == 1 && QFileInfo(partsFolder() + parts.first()).size() > 0,
             qPrintable("the data that came in is not kept: " + parts.join(' ')));
    const qint64 kept = QFileInfo(partsFolder() + parts.first()).size();
    QVERIFY(camera.waitForGets(1));
    QCOMPARE(fetchedNames(), QStringList({nameOf(3)}));

    // The next click goes on where the cancel stopped.
    QVERIFY(camera.command("camera-fault none"));
    camera.clear();
    QVERIFY2(runBatch(), "the resumed batch did not end");
    QCOMPARE(summary(), QString("Downloaded 2 of 2"));
    QCOMPARE(contentOf(dcimFolder() + nameOf(3)), recordings.at(3));
    QCOMPARE(contentOf(dcimFolder() + nameOf(2)), recordings.at(2));
    QVERIFY2(hiddenFiles(dcimFolder()).isEmpty() && partEntries().isEmpty(),
             qPrintable((hiddenFiles(dcimFolder()) + partEntries()).join(' ')));
    // The rest, and the part's end again to show it still is the camera's.
    const QByteArray rest = QByteArray::number(
        BigFileBytes - kept + qMin<qint64>(kept, DownloadFileThread::ResumeOverlapBytes));
    QVERIFY2(camera.answers().contains("206 " + rest),
             qPrintable("not only the rest was sent: " + camera.answers().join(", ")));
}

// A pulled cable in the middle of a file: the batch waits and says so, in
// the language in force and without a speed; once the cable is back it goes
// on by itself and moves only the rest.
void tst_DownloadOutcomes::resumeAfterCut()
{
    {
        QFile big(cardDir + "/" + nameOf(3));
        QVERIFY(big.open(QIODevice::WriteOnly));
        recordings[3] = recordingOf(3, BigFileBytes);
        QCOMPARE(big.write(recordings.at(3)), qint64(BigFileBytes));
    }
    browseAndSelect({3});
    QVERIFY(camera.command("tether rate 400k"));
    button(window, "pushButtonDownloadFile")->click();
    QTRY_VERIFY_WITH_TIMEOUT(bar(window)->value() > bar(window)->maximum() / 4, BatchWaitMs);
    QVERIFY(camera.command("tether cut"));
    // The wait, counted in seconds, in front of the file (its name elided in
    // the middle on a narrow bar) and the bytes.
    const QRegularExpression waiting(
        QString::fromUtf8("^Waiting for the camera… \\(no data for ([0-9]+) s\\)%1[^ ]+%1file 1 "
                          "of 1%1[0-9.]+ (KB|MB) of 3\\.0 MB$")
            .arg(QString(Dot)));
    QTRY_VERIFY2_WITH_TIMEOUT(waiting.match(status()).hasMatch(), qPrintable(status()),
                              BatchWaitMs);
    // The transfer has given up by now (its idle limit is short): the part
    // holds what came before the cut.
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<DownloadFileThread*>() == nullptr, BatchWaitMs);
    const QRegularExpressionMatch first = waiting.match(status());
    QVERIFY2(first.hasMatch(),
             qPrintable("no speed or time left while nothing arrives, not: " + status()));
    // It counts.
    QTRY_VERIFY_WITH_TIMEOUT(
        waiting.match(status()).captured(1).toInt() > first.captured(1).toInt(), BatchWaitMs);
    QVERIFY2(button(window, "pushButtonCancelDownload")->isVisible(),
             "no Cancel while the batch waits");
    QVERIFY2(!button(window, "pushButtonDownloadFile")->isEnabled(),
             "the batch ended instead of waiting");
    chooseLanguage("Chinese");
    const QRegularExpression waitingZh(
        QString::fromUtf8("^正在等待相机…（已 [0-9]+ 秒 无数据）%1[^ ]+%1").arg(QString(Dot)));
    QTRY_VERIFY2_WITH_TIMEOUT(waitingZh.match(status()).hasMatch(), qPrintable(status()),
                              BatchWaitMs);
    chooseLanguage("English");
    const QString part = partNameOf(cardDir + "/" + nameOf(3), BigFileBytes);
    const qint64 kept = QFileInfo(partsFolder() + part).size();
    QVERIFY2(kept > 0 && kept < BigFileBytes, qPrintable(QString("kept %1 bytes").arg(kept)));

    camera.clear();
    QVERIFY(camera.command("tether restore"));
    QVERIFY(camera.command("tether rate off"));
    QTRY_VERIFY_WITH_TIMEOUT(button(window, "pushButtonDownloadFile")->isEnabled(), BatchWaitMs);
    QCOMPARE(summary(), QString("Downloaded 1 of 1"));
    QCOMPARE(contentOf(dcimFolder() + nameOf(3)), recordings.at(3));
    QVERIFY(camera.waitForGets(1));
    // (The connection cut before may log its end late, once the cable is back.)
    // The rest, and the part's end again to show it still is the camera's.
    const qint64 resent = qMin<qint64>(kept, DownloadFileThread::ResumeOverlapBytes);
    QVERIFY2(camera.answers().contains("206 " + QByteArray::number(BigFileBytes - kept + resent)),
             qPrintable("not only the rest was sent: " + camera.answers().join(", ")));
    QVERIFY2(hiddenFiles(dcimFolder()).isEmpty() && partEntries().isEmpty(),
             qPrintable((hiddenFiles(dcimFolder()) + partEntries()).join(' ')));
}

// During a batch the status bar names the file, its place, the batch's bytes,
// the speed and the time left, at most four times a second.
void tst_DownloadOutcomes::progressText()
{
    {
        QFile slow(cardDir + "/" + nameOf(3));
        QVERIFY(slow.open(QIODevice::WriteOnly));
        recordings[3] = recordingOf(3, SlowFileBytes);
        QCOMPARE(slow.write(recordings.at(3)), qint64(SlowFileBytes));
    }
    browseAndSelect({0, 3});
    QVERIFY(camera.command("camera-fault slow"));
    QElapsedTimer clock;
    clock.start();
    QList<qint64> shownAt;
    QStringList texts;
    connect(window->statusBar(), &QStatusBar::messageChanged, this, [&](const QString& text) {
        shownAt << clock.elapsed();
        texts << text;
    });
    QVERIFY2(runBatch(), "the batch did not end");

    const QRegularExpression progress(
        QString("^(%1|%2)%3file ([12]) of 2%3[0-9.]+ (B|KB) of 64[0-9]\\.[0-9] KB"
                "(%3[0-9.]+ (B|KB|MB)/s%3([0-9]+ s|[0-9]+ min [0-9]{2} s) left)?$")
            .arg(QRegularExpression::escape(nameOf(3)), QRegularExpression::escape(nameOf(0)),
                 QString(Dot)));
    // The progress, then the summary: while the copies are checked, then with its verdict.
    int progressTexts = 0;
    while (progressTexts < texts.size() && !texts.at(progressTexts).startsWith(checkingCopies())) {
        ++progressTexts;
    }
    int withSpeed = 0;
    qint64 last = -StatusGapMs;
    for (int i = 0; i < progressTexts; ++i) {
        QVERIFY2(progress.match(texts.at(i)).hasMatch(), qPrintable(texts.at(i)));
        withSpeed += texts.at(i).endsWith(" left") ? 1 : 0;
        QVERIFY2(shownAt.at(i) - last >= StatusGapMs,
                 qPrintable(QString("two updates %1 ms apart: \"%2\", then \"%3\"")
                                .arg(shownAt.at(i) - last)
                                .arg(i > 0 ? texts.at(i - 1) : QString(), texts.at(i))));
        last = shownAt.at(i);
    }
    QVERIFY2(withSpeed > 0, "the speed and the time left were never shown");
    QCOMPARE(summary(), QString("Downloaded 2 of 2"));
}

// A file's progress has the status bar to itself: the folder display goes
// before the first progress text and comes back with the summary.
void tst_DownloadOutcomes::progressTakesTheWholeBar()
{
    {
        QFile slow(cardDir + "/" + nameOf(3));
        QVERIFY(slow.open(QIODevice::WriteOnly));
        recordings[3] = recordingOf(3, SlowFileBytes);
        QCOMPARE(slow.write(recordings.at(3)), qint64(SlowFileBytes));
    }
    browseAndSelect({0, 3});
    QVERIFY(camera.command("camera-fault slow"));
    const auto* label = window->findChild<QLabel*>("labelDownloadFolder");
    QVERIFY(label != nullptr);
    QVERIFY2(label->isVisible(), "the folder display is not shown before the batch");
    const QRegularExpression fileProgress(" file [12] of 2 ");
    int progressTexts = 0;
    QStringList besideTheFolders;
    const QMetaObject::Connection watch =
        connect(window->statusBar(), &QStatusBar::messageChanged, this, [&](const QString& text) {
            if (!fileProgress.match(text).hasMatch()) {
                return;
            }
            ++progressTexts;
            if (label->isVisible()) {
                besideTheFolders << text;
            }
        });
    const bool ended = runBatch();
    disconnect(watch);
    QVERIFY2(ended, "the batch did not end");
    QVERIFY2(progressTexts > 0, "no file's progress was shown");
    QVERIFY2(besideTheFolders.isEmpty(),
             qPrintable("shown beside the folder display: " + besideTheFolders.join(" | ")));
    QVERIFY2(label->isVisible(), "the folder display did not come back after the batch");
    QCOMPARE(summary(), QString("Downloaded 2 of 2"));
}

// A second download of the same files fetches nothing; a local file of the
// same name and another size is kept, and the recording stored beside it.
void tst_DownloadOutcomes::nothingFetchedTwice()
{
    browseAndSelect({1, 4});
    QVERIFY2(runBatch(), "the first batch did not end");
    QCOMPARE(summary(), QString("Downloaded 2 of 2"));

    browseAndSelect({1, 4});
    QVERIFY2(runBatch(), "the second batch did not end");
    QCOMPARE(summary(), "Downloaded 0 of 2" + QString(Dot) + "2 already downloaded");
    QVERIFY2(fetchedNames().isEmpty(), qPrintable("fetched again: " + fetchedNames().join(' ')));

    // Another file under row 4's name: never overwritten.
    const QByteArray other = "a file of the user's that happens to have this name";
    {
        QFile file(dcimFolder() + nameOf(4));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(other);
    }
    const QString beside = nameOf(4).replace(".MP4", "-1.MP4");
    browseAndSelect({1, 4});
    QVERIFY2(runBatch(), "the third batch did not end");
    QCOMPARE(summary(), "Downloaded 1 of 2" + QString(Dot) + "1 already downloaded" + QString(Dot) +
                            "1 stored under a new name: " + beside);
    QCOMPARE(contentOf(dcimFolder() + nameOf(4)), other);
    QCOMPARE(contentOf(dcimFolder() + beside), recordings.at(4));
    QCOMPARE(fetchedNames(), QStringList({nameOf(4)}));

    // The copy beside it counts as downloaded from then on.
    browseAndSelect({4});
    QVERIFY2(runBatch(), "the fourth batch did not end");
    QCOMPARE(summary(), "Downloaded 0 of 1" + QString(Dot) + "1 already downloaded");
    QVERIFY(fetchedNames().isEmpty());
    QStringList names({nameOf(1), nameOf(4), beside});
    names.sort();
    QCOMPARE(QDir(dcimFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
}

// The stored file is a plain file (0666 less the umask), dated like the
// recording, in the folder the settings name.
void tst_DownloadOutcomes::modeAndDate()
{
    browseAndSelect({2, 7});
    QVERIFY2(runBatch(), "the batch did not end");
    QCOMPARE(summary(), QString("Downloaded 2 of 2"));
    // All on disk: the selection stays for the Delete File that follows.
    QCOMPARE(selectedRows(), QList<int>({2, 7}));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const int row : {2, 7}) {
        struct stat st;
        const QByteArray path = QFile::encodeName(dcimFolder() + nameOf(row));
        QVERIFY(::stat(path.constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), int(0666 & ~mask));
        QCOMPARE(QFileInfo(dcimFolder() + nameOf(row)).lastModified(), recordedOf(row));
    }
}

// A name that would fill the status bar is elided in the middle there, so
// the counts, the bytes, the speed and the time left always show; in the
// table it is elided in the middle too, with the whole name as its tooltip.
void tst_DownloadOutcomes::longNameLeavesTheFiguresShown()
{
    const QString name = QString("DIVE_").repeated(47) + "12.MP4"; // 241 bytes
    {
        QFile file(cardDir + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(recordingOf(0, SlowFileBytes)), qint64(SlowFileBytes));
    }
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    const QStringList names = rowNames(window);
    const int row = names.indexOf(name);
    QVERIFY2(row >= 0, "the long name is not listed");
    QVERIFY2(table(window)->item(row, 0)->toolTip().startsWith(name + "\n"),
             qPrintable("the tooltip does not hold the whole name: " +
                        table(window)->item(row, 0)->toolTip()));
    QCOMPARE(table(window)->textElideMode(), Qt::ElideMiddle);
    table(window)->clearSelection();
    clickRow(window, row, Qt::NoModifier);
    QVERIFY(camera.command("camera-fault slow"));
    QStringList texts;
    connect(window->statusBar(), &QStatusBar::messageChanged, this,
            [&](const QString& text) { texts << text; });
    QVERIFY2(runBatch(), "the batch did not end");

    QVERIFY2(texts.size() >= 2, "no progress was shown");
    const QFontMetrics metrics = window->statusBar()->fontMetrics();
    for (int i = 0; i < texts.size() && !texts.at(i).startsWith(checkingCopies()); ++i) {
        const QString& text = texts.at(i);
        QVERIFY2(text.contains("file 1 of 1") && text.contains(" KB"), qPrintable(text));
        QVERIFY2(metrics.horizontalAdvance(text) <= window->statusBar()->width(),
                 qPrintable("wider than the status bar: " + text));
        QVERIFY2(text.startsWith("DIVE_DIVE_") && text.contains(QChar(0x2026)) &&
                     text.contains("12.MP4"),
                 qPrintable("the name is not elided in the middle: " + text));
    }
    QVERIFY2(QFile::exists(dcimFolder() + name), "the recording was not stored");
}

// A batch's summary stays in the status bar, its whole text as the bar's
// tooltip, while the link goes and comes back; the next card action replaces it.
void tst_DownloadOutcomes::summaryOutlastsTheLink()
{
    browseAndSelect({1});
    QVERIFY2(runBatch(), "the batch did not end");
    const QString whole = status();
    QCOMPARE(summary(), QString("Downloaded 1 of 1"));
    QCOMPARE(window->statusBar()->toolTip(), whole);
    QVERIFY(setLinked(window, false));
    QCOMPARE(status(), whole);
    QVERIFY(setLinked(window, true));
    QCOMPARE(status(), whole);
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    QVERIFY2(status() != whole, "the next card action did not replace the summary");
    QCOMPARE(window->statusBar()->toolTip(), status());
}

// A folder whose manifest cannot be read keeps its copies unrecorded, so not
// safe: the summary says so in red, though every file came down.
void tst_DownloadOutcomes::unreadableManifestIsSaid()
{
    // A file where the manifest's folder goes: no history can be read there.
    QVERIFY(QDir().mkpath(dcimFolder()));
    QVERIFY(TestEnvironment::writeFile(dcimFolder() + "ascmhl", "not a folder"));
    browseAndSelect({1});
    QVERIFY2(runBatch(), "the batch did not end");
    QCOMPARE(contentOf(dcimFolder() + nameOf(1)), recordings.at(1));
    QVERIFY2(summary().startsWith("Downloaded 1 of 1 The manifest in "),
             qPrintable("the summary says nothing of the manifest: " + status()));
    QVERIFY2(status().contains("the batch goes on without one there."), qPrintable(status()));
    QCOMPARE(window->statusBar()->palette().color(QPalette::WindowText), QColor("red"));
    QCOMPARE(contentOf(dcimFolder() + "ascmhl"), QByteArray("not a folder"));
}

// Room first: a batch larger than the folder's free space fetches nothing and
// says what it needs; what is downloaded already, and what parts hold, does
// not count.
void tst_DownloadOutcomes::roomFirst()
{
    // Row 1 is downloaded already; row 4 has a third of it in its part.
    QVERIFY(QDir().mkpath(dcimFolder()));
    {
        QFile stored(dcimFolder() + nameOf(1));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        stored.write(recordings.at(1));
        // As the download dated it: by the camera.
        QVERIFY(stored.flush() && stored.setFileTime(cameraDateOf(cardDir + "/" + nameOf(1)),
                                                     QFileDevice::FileModificationTime));
    }
    QVERIFY2(ManifestFixture::record(dcimFolder(), {nameOf(1)}),
             "the earlier download's manifest could not be written");
    QVERIFY(QDir().mkpath(dcimFolder() + ".partial"));
    const int kept = recordings.at(4).size() / 3;
    {
        QFile part(dcimFolder() + ".partial/" +
                   partNameOf(cardDir + "/" + nameOf(4), recordings.at(4).size()));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(recordings.at(4).left(kept));
    }
    const qint64 needed = recordings.at(4).size() - kept + recordings.at(6).size();
    PlentyOfRoom::give(window, needed - 1);
    browseAndSelect({1, 4, 6});
    button(window, "pushButtonDownloadFile")->click();
    QString folder = dcimFolder();
    folder.chop(1);
    QTRY_COMPARE_WITH_TIMEOUT(
        status(),
        QString("The download needs %1, %2 free in %3: nothing was fetched.")
            .arg(BatchWords::bytes(needed), BatchWords::bytes(needed - 1), folder),
        BatchWaitMs);
    QVERIFY2(button(window, "pushButtonDownloadFile")->isEnabled(), "a batch started");
    QVERIFY2(camera.gets().isEmpty(), "a recording was asked for");

    PlentyOfRoom::give(window, needed);
    QVERIFY2(runBatch(), "the batch did not run with room enough");
    QCOMPARE(contentOf(dcimFolder() + nameOf(6)), recordings.at(6));
}

// Another copy of the program downloading into the folder holds its lock:
// this one starts nothing and says why; once it is free, the batch runs.
void tst_DownloadOutcomes::oneWriterPerFolder()
{
    FolderLock other;
    QCOMPARE(other.take(dcimFolder()), FolderLock::Take::Taken);
    browseAndSelect({2});
    button(window, "pushButtonDownloadFile")->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        status(), QString("another copy of the program is downloading into this folder"),
        BatchWaitMs);
    QVERIFY2(button(window, "pushButtonDownloadFile")->isEnabled(), "a batch started");
    QVERIFY2(camera.gets().isEmpty(), "a recording was asked for");

    other.release();
    QVERIFY2(runBatch(), "the batch did not run once the folder was free");
    QCOMPARE(contentOf(dcimFolder() + nameOf(2)), recordings.at(2));
    // The lock is the batch's alone: free again once it is over.
    QCOMPARE(other.take(dcimFolder()), FolderLock::Take::Taken);
}

// Beside a batch's summary, Details opens the list of every file of the
// batch with its outcome, as text that can be copied; the next card action's
// text takes the button away with the summary.
void tst_DownloadOutcomes::detailsListEveryFile()
{
    browseAndSelect({2, 4});
    // Row 4's recording goes from the card after the browse: its GET is a 404.
    QVERIFY(QFile(cardDir + "/" + nameOf(4)).remove());
    QVERIFY2(runBatch(), "the batch did not end");
    auto* details = window->findChild<QPushButton*>("pushButtonDownloadDetails");
    QVERIFY(details != nullptr);
    QVERIFY2(details->isVisible(), "no Details beside the summary");

    QString listed;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(window->findChild<QDialog*>("downloadDetails") != nullptr);
        auto* box = window->findChild<QDialog*>("downloadDetails");
        listed = box->findChild<QPlainTextEdit*>()->toPlainText();
        box->reject();
    });
    details->click();
    // The summary whole first, as the bar may show it cut.
    QCOMPARE(listed, status() + "\n\n" + nameOf(4) + ": failed: the camera answered 404\n" +
                         nameOf(2) + ": downloaded");

    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    QVERIFY2(!details->isVisible(), "Details outlasted the summary");
}

QString tst_DownloadOutcomes::detailsListed()
{
    auto* details = window->findChild<QPushButton*>("pushButtonDownloadDetails");
    if (details == nullptr || !details->isVisible()) {
        return QString();
    }
    QString listed;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(window->findChild<QDialog*>("downloadDetails") != nullptr);
        auto* box = window->findChild<QDialog*>("downloadDetails");
        listed = box->findChild<QPlainTextEdit*>()->toPlainText();
        box->reject();
    });
    details->click();
    // The whole summary comes first; the files' lines after an empty line.
    const int lines = listed.indexOf("\n\n");
    return lines < 0 ? listed : listed.mid(lines + 2);
}

// A copy the manifest recorded that reads back other than its record is
// left as it is, and the recording is stored beside it: the summary and
// Details say which copy differs (a disk fault?) and where the good one is,
// in the language shown, not merely that it was stored under a new name.
void tst_DownloadOutcomes::changedCopyIsSaid()
{
    browseAndSelect({1});
    QVERIFY2(runBatch(), "the first batch did not end");
    // One byte changed on the disk, its date kept: only its bytes tell.
    const QString path = dcimFolder() + nameOf(1);
    const QDateTime modified = QFileInfo(path).lastModified();
    QByteArray changed = recordings.at(1);
    changed[100] = char(changed.at(100) ^ 0x10);
    QVERIFY(TestEnvironment::writeFile(path, changed));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    browseAndSelect({1});
    QVERIFY2(runBatch(), "the second batch did not end");
    const QString good = QString(nameOf(1)).replace(".MP4", "-1.MP4");
    QCOMPARE(fetchedNames(), QStringList{nameOf(1)});
    QCOMPARE(contentOf(dcimFolder() + good), recordings.at(1));
    QCOMPARE(contentOf(path), changed);
    const QString english = "the copy under " + nameOf(1) +
                            " differs from its record (disk fault?); the good copy is now " + good;
    QCOMPARE(summary(), "Downloaded 1 of 1" + QString(Dot) + english);
    QVERIFY2(!summary().contains("stored under a new name"), qPrintable(summary()));
    QCOMPARE(detailsListed(), nameOf(1) + ": stored as " + good + QString(Dot) + english);

    chooseLanguage("Chinese");
    QVERIFY2(summary().endsWith(
                 QString::fromUtf8("%1 下的副本与其记录不符（磁盘故障？）；完好的副本现为 %2")
                     .arg(nameOf(1), good)),
             qPrintable(summary()));
    chooseLanguage("English");
    QCOMPARE(summary(), "Downloaded 1 of 1" + QString(Dot) + english);
}

// A backup folder set after a download: the next batch fetches every file
// again for it, and its summary and Details say so per folder, never
// "already downloaded".
void tst_DownloadOutcomes::backupCopiesCounted()
{
    browseAndSelect({1, 4});
    QVERIFY2(runBatch(), "the first batch did not end");
    QTemporaryDir backup;
    QVERIFY(backup.isValid());
    Settings withBackup = Settings::current();
    withBackup.backupFolders = QStringList{backup.path()};
    QVERIFY2(openLinkedWith(withBackup), "the window must show and take the link report");

    browseAndSelect({1, 4});
    QVERIFY2(runBatch(), "the batch with the backup did not end");
    QCOMPARE(fetchedNames(), QStringList({nameOf(1), nameOf(4)}));
    for (const int row : {1, 4}) {
        QCOMPARE(contentOf(backup.path() + "/" + nameOf(row)), recordings.at(row));
    }
    QVERIFY2(
        summary().endsWith("Downloaded 0 of 2" + QString(Dot) + "2 copied to the backup folder"),
        qPrintable(summary()));
    QVERIFY2(!summary().contains("already"), qPrintable(summary()));
    // Rows 4 and 1 go in that order.
    const QString word = ": copied to the backup folder; the download folder had it";
    QCOMPARE(detailsListed(), nameOf(4) + word + "\n" + nameOf(1) + word);

    chooseLanguage("Chinese");
    QVERIFY2(summary().endsWith(QString::fromUtf8("2 个已复制到备份文件夹")),
             qPrintable(summary()));
    chooseLanguage("English");

    // Held in both now: nothing is fetched, and that is already downloaded.
    browseAndSelect({1, 4});
    QVERIFY2(runBatch(), "the third batch did not end");
    QVERIFY(fetchedNames().isEmpty());
    QVERIFY2(summary().endsWith("Downloaded 0 of 2" + QString(Dot) + "2 already downloaded"),
             qPrintable(summary()));
}

void tst_DownloadOutcomes::cutTextEndsInAnEllipsis_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("first"); // what the bar shows whole, however cut

    QTest::newRow("a long failed name") << "long failed name"
                                        << "8 of 9 not safe";
    QTest::newRow("the room refusal, a long folder") << "room refused"
                                                     << "The download needs ";
    QTest::newRow("settings saved") << "settings saved"
                                    << "Settings saved in ";
}

// At the window's first width a text too long for the bar ends in "…", its
// verdict or first words whole; the whole text is the tooltip (and, for a
// summary, the first line of Details), and a wider window shows it all.
void tst_DownloadOutcomes::cutTextEndsInAnEllipsis()
{
    QFETCH(QString, action);
    QFETCH(QString, first);

    const Settings before = Settings::current();
    if (action == "long failed name") {
        const QString name = QString("20270103_10").repeated(20) + ".MP4";
        QFile file(cardDir + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(recordingOf(0, 5000)), qint64(5000));
        file.close();
        QVERIFY2(CardWindow::browse(window), "the browse did not end");
        const int row = rowNames(window).indexOf(name);
        QVERIFY2(row >= 0, "the long name is not listed");
        table(window)->clearSelection();
        clickRow(window, row, Qt::ControlModifier);
        clickRow(window, rowNames(window).indexOf(nameOf(1)), Qt::ControlModifier);
        // Gone from the card after the browse: its GET is a 404.
        QVERIFY(QFile::remove(cardDir + "/" + name));
        QVERIFY2(runBatch(), "the batch did not end");
        QVERIFY2(status().contains(name + " (the camera answered 404)"), qPrintable(status()));
    } else if (action == "room refused") {
        const QString deep = qEnvironmentVariable("HOME") + "/" +
                             QString("a_long_folder_name/").repeated(8) + "DCIM";
        Settings settings = before;
        settings.downloadFolder = deep;
        Settings::apply(settings);
        delete window;
        window = new MainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(setLinked(window, true));
        PlentyOfRoom::give(window, 1000);
        browseAndSelect({3});
        button(window, "pushButtonDownloadFile")->click();
        // The engine's preparation refuses, after the click.
        QTRY_VERIFY2_WITH_TIMEOUT(status().endsWith(" free in " + deep + ": nothing was fetched."),
                                  qPrintable(status()), BatchWaitMs);
    } else if (action == "settings saved") {
        window->findChild<QAction*>("actionSettings")->trigger();
        auto* dialog = window->findChild<SettingsDialog*>();
        QVERIFY2(dialog != nullptr, "no settings dialog");
        dialog->findChild<QPushButton*>("pushButtonSaveSettings")->click();
        QTRY_VERIFY2(window->findChild<SettingsDialog*>() == nullptr, "the dialog stayed");
        QVERIFY2(status().contains(TestEnvironment::settingsPath()), qPrintable(status()));
    }
    Settings::apply(before);

    const QString whole = status();
    QTRY_VERIFY2(shown(window) != whole, qPrintable("not cut: " + whole));
    const QString cut = shown(window);
    const QFontMetrics metrics = window->statusBar()->fontMetrics();
    QVERIFY2(metrics.horizontalAdvance(whole) > textRoom(), "the text fits: nothing to cut");
    QVERIFY2(cut.startsWith(first), qPrintable("the first words are cut: " + cut));
    QVERIFY2(cut.endsWith(QChar(0x2026)) && whole.startsWith(cut.chopped(1)),
             qPrintable("not the text's start and \"…\": " + cut));
    QVERIFY2(
        metrics.horizontalAdvance(cut) <= textRoom(),
        qPrintable(
            QString("%1 px shown in %2 px: ").arg(metrics.horizontalAdvance(cut)).arg(textRoom()) +
            cut));
    QCOMPARE(window->statusBar()->toolTip(), whole);
    if (action == "long failed name") {
        QString listed;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(window->findChild<QDialog*>("downloadDetails") != nullptr);
            auto* box = window->findChild<QDialog*>("downloadDetails");
            listed = box->findChild<QPlainTextEdit*>()->toPlainText();
            box->reject();
        });
        window->findChild<QPushButton*>("pushButtonDownloadDetails")->click();
        QVERIFY2(listed.startsWith(whole + "\n"), qPrintable("Details: " + listed));
    }
    // Room enough: the whole text.
    window->resize(metrics.horizontalAdvance(whole) + window->width(), window->height());
    QTRY_COMPARE(shown(window), whole);
}

void tst_DownloadOutcomes::verdictLeads_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("question"); // how the Format question starts
    QTest::addColumn<QString>("verdict");  // never cut

    const QString dot = QString::fromUtf8(Dot);
    QTest::newRow("every recording")
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7}
        << "Safe to format: 8 of 8" + dot + "Downloaded 8 of 8"
        << QString::fromUtf8("可以格式化：8 个文件中 8 个已安全保存") + dot +
               QString::fromUtf8("已下载 8 个（共 8 个）")
        << "All 8 recordings are safe: verified in the download folder."
        << "Safe to format: 8 of 8";
    // Row 4 goes from the card after the browse, and comes back before the question.
    QTest::newRow("one failed") << QList<int>{1, 4, 6}
                                << "6 of 8 not safe: " + nameOf(0) + ", " + nameOf(2) + ", " +
                                       nameOf(3) + ", and 3 more" + dot + "Downloaded 2 of 3" +
                                       dot + "1 failed: " + nameOf(4) + " (the camera answered 404)"
                                << QString::fromUtf8("8 个文件中 6 个尚未安全保存：") + nameOf(0) +
                                       QString::fromUtf8("、") + nameOf(2) +
                                       QString::fromUtf8("、") + nameOf(3) +
                                       QString::fromUtf8("、另有 3 个") + dot +
                                       QString::fromUtf8("已下载 2 个（共 3 个）") + dot +
                                       QString::fromUtf8("1 个失败：") + nameOf(4) +
                                       QString::fromUtf8("（相机应答 404）")
                                << "6 of its 8 recordings are not safe yet: " + nameOf(0) + ", " +
                                       nameOf(2) + ", " + nameOf(3) + ", " + nameOf(4) + ", " +
                                       nameOf(5) + " and 1 more."
                                << "6 of 8 not safe";
}

// The summary starts with whether the card may be formatted now, counted as
// the Format question counts it, in both languages.
void tst_DownloadOutcomes::verdictLeads()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    QFETCH(QString, question);
    QFETCH(QString, verdict);

    browseAndSelect(rows);
    const bool gone = rows.contains(4) && rows.size() < CardFiles;
    if (gone) {
        QVERIFY(QFile::remove(cardDir + "/" + nameOf(4)));
    }
    QVERIFY2(runBatch(), qPrintable("the batch did not end with a verdict: " + status()));
    QCOMPARE(status(), english);
    QVERIFY2(shown(window).startsWith(verdict), qPrintable("the verdict is cut: " + shown(window)));
    chooseLanguage("Chinese");
    QCOMPARE(status(), chinese);
    chooseLanguage("English");
    QCOMPARE(status(), english);

    if (gone) {
        writeCard();
    }
    BoxAnswerer boxes(window, BoxAnswerer::No);
    button(window, "pushButtonFormatCard")->click();
    QTRY_COMPARE(boxes.questions().size(), 1);
    QVERIFY2(boxes.questions().first().text.startsWith(question),
             qPrintable(boxes.questions().first().text));
    QVERIFY2(waitForCard(window), "the card's requests did not end");
}

// A failed Open folder while a batch's summary is up says so in a box of its
// own: the summary stays, text and colour, and the folder display keeps its
// colour (the red is the summary's). With no summary up it is said in the bar.
void tst_DownloadOutcomes::failedOpenFolderKeepsTheSummary()
{
    browseAndSelect({1, 4});
    QVERIFY(QFile::remove(cardDir + "/" + nameOf(4)));
    QVERIFY2(runBatch(), "the batch did not end");
    const QString summary = status();
    QStatusBar* bar = window->statusBar();
    auto* label = window->findChild<QLabel*>("labelDownloadFolder");
    QVERIFY(label != nullptr);
    QCOMPARE(bar->palette().color(QPalette::WindowText), QColor("red"));
    QVERIFY2(label->palette().color(QPalette::WindowText) != QColor("red"),
             "the folder display took the summary's red");

    // A handler without that slot: the desktop's open fails.
    QDesktopServices::setUrlHandler("file", this, "noSuchSlot");
    {
        BoxAnswerer boxes(window, BoxAnswerer::No);
        button(window, "pushButtonOpenFolder")->click();
        QTRY_COMPARE(boxes.messages().size(), 1);
        QVERIFY2(boxes.messages().first().text.contains(" cannot be opened."),
                 qPrintable(boxes.messages().first().text));
        QCOMPARE(boxes.messages().first().title, QString("Open folder"));
    }
    QCOMPARE(status(), summary);
    QCOMPARE(bar->palette().color(QPalette::WindowText), QColor("red"));
    QVERIFY2(window->findChild<QPushButton*>("pushButtonDownloadDetails")->isVisible(),
             "Details went with the summary");
    QVERIFY2(label->palette().color(QPalette::WindowText) != QColor("red"),
             "the folder display turned red");

    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    button(window, "pushButtonOpenFolder")->click();
    QDesktopServices::unsetUrlHandler("file");
    QVERIFY2(status().endsWith(" cannot be opened."), qPrintable(status()));
    QVERIFY2(label->palette().color(QPalette::WindowText) != QColor("red"),
             "the folder display turned red");
}

void tst_DownloadOutcomes::markFollowsItsCopies_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("the copy removed") << "copy removed";
    QTest::newRow("the copy renamed") << "copy renamed";
    QTest::newRow("the history removed") << "history removed";
    QTest::newRow("the history replaced") << "history replaced";
}

// After a batch, a change to a row's copy or to the folder's history outside
// the program turns its mark from safe to not, and the summary's verdict with
// it, with no browse.
void tst_DownloadOutcomes::markFollowsItsCopies()
{
    QFETCH(QString, change);

    browseAndSelect({2});
    QVERIFY2(runBatch(), "the batch did not end");
    const QTableWidgetItem* cell = table(window)->item(2, 0);
    QVERIFY2(cell->toolTip().contains("\nSafe: "), qPrintable(cell->toolTip()));
    QVERIFY2(status().startsWith("7 of 8 not safe: "), qPrintable(status()));
    camera.clear();

    const QString copy = dcimFolder() + nameOf(2);
    const QString history = dcimFolder() + "ascmhl";
    if (change == "copy removed") {
        QVERIFY(QFile::remove(copy));
    } else if (change == "copy renamed") {
        QVERIFY(QFile::rename(copy, dcimFolder() + "renamed.MP4"));
    } else if (change == "history removed") {
        QVERIFY(QDir(history).removeRecursively());
    } else {
        // As a tool writes it: a new file put in the chain's place.
        const QString chain = history + "/ascmhl_chain.xml";
        QVERIFY2(QFile::exists(chain), "no chain file");
        QVERIFY(TestEnvironment::writeFile(history + "/chain.new", "not a chain"));
        QVERIFY(::rename(QFile::encodeName(history + "/chain.new").constData(),
                         QFile::encodeName(chain).constData()) == 0);
    }
    QTRY_VERIFY2(!cell->toolTip().contains("\nSafe: "),
                 qPrintable("still marked safe: " + cell->toolTip()));
    QTRY_VERIFY2(status().startsWith("8 of 8 not safe: "), qPrintable(status()));
    QVERIFY2(camera.gets().isEmpty(), "the card was read again");
}

QTEST_MAIN(tst_DownloadOutcomes)
#include "tst_downloadoutcomes.moc"
