#include "DownloadController.h"

#include "AfterBatchCommand.h"
#include "BackgroundArchive.h"
#include "BatchEngine.h"
#include "BatchWords.h"
#include "DetailsButton.h"
#include "DownloadOutcome.h"
#include "FolderTemplate.h"
#include "FolderWords.h"
#include "JobDialog.h"
#include "ManifestHistory.h"
#include "ManifestWords.h"
#include "OffloadWords.h"
#include "ProgressLine.h"
#include "QuitQuestion.h"
#include "ReportButton.h"
#include "ReportWords.h"
#include "Settings.h"
#include "StatusReporter.h"
#include "WindowWords.h"
#include "ui_MainWindow.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <climits>

namespace {
// What the status bar keeps free beside its text (its margins, the size grip).
constexpr int StatusMarginPx = 32;
// A preparation that takes longer than this says "Preparing…"; a quick one
// shows nothing in between.
constexpr int PreparingShownAfterMs = 300;
// Between the folders' note and the progress or summary that follows it.
const char LeadSeparator[] = " \u00b7 ";
} // namespace

DownloadController::DownloadController(Ui_MainWindow* form, StatusReporter* reporter,
                                       const QString& cameraAddress, int cameraPort,
                                       const CopyFolders& folders, QWidget* owner)
    : QObject(owner), ui(form), status(reporter), window(owner), rows(form->tableWidgetFileInfo),
      copyFolders(folders)
{
    // Closing the window during a batch asks first.
    new QuitQuestion(
        window, [this] { return engine->running(); }, [this] { cancel(); }, this);
    detailsButton = new DetailsButton([this] { return detailsText(); }, window);
    ui->statusBar->addPermanentWidget(detailsButton);
    reportButton = new ReportButton(window);
    ui->statusBar->addPermanentWidget(reportButton);
    status->summaryChanged = [this](bool up) {
        detailsButton->setVisible(up);
        reportButton->showWithSummary(up);
    };
    engine = new BatchEngine(cameraAddress, cameraPort, folders.folders(), this);
    // Each batch's report is written with its generations, off this thread,
    // in the language shown then.
    engine->setReportWriter(&ReportWords::files);
    // Each batch looks at the folders anew, off the window's thread, checks
    // their room and takes their locks there.
    engine->setCopyFolders(folders);
    // The progress follows with the first file, which starts next (and
    // hides the folders, giving the progress the whole bar).
    connect(engine, &BatchEngine::prepared, this, [this] {
        preparingTimer->stop();
        batchFolders = engine->foundFolders();
    });
    preparingTimer = new QTimer(this);
    preparingTimer->setSingleShot(true);
    connect(preparingTimer, &QTimer::timeout, this, [this] {
        if (engine->preparing()) {
            showStatus();
        }
    });
    connect(engine, &BatchEngine::refused, this, &DownloadController::refused);
    connect(engine, &BatchEngine::fileStarted, this, &DownloadController::showFileStarted);
    connect(engine, &BatchEngine::fileProgress, this,
            [this](int, qint64 received, qint64 total) { showFileProgress(received, total); });
    connect(engine, &BatchEngine::transferOver, this, &DownloadController::transferOver);
    connect(engine, &BatchEngine::fileDone, this, &DownloadController::fileDone);
    connect(engine, &BatchEngine::finished, this, &DownloadController::finished);
    // A folder's manifest that cannot be read or written leaves its copies
    // not safe: said with the summary, in the language shown then.
    connect(engine, &BatchEngine::manifestUnreadable, this,
            [this](const QString& folder, const ManifestHistory& history) {
                manifestNotes <<
                    [folder, history] { return ManifestWords::batchWithout(folder, history); };
            });
    connect(engine, &BatchEngine::historyUnreadable, this,
            [this](const QString& folder, const ManifestHistory& history) {
                manifestNotes <<
                    [folder, history] { return ManifestWords::notCounted(folder, history); };
            });
    connect(engine, &BatchEngine::manifestNotWritten, this,
            [this](const QString& folder, const QString& file, int error) {
                manifestNotes << [folder, file, error] {
                    return ManifestWords::notWritten(folder, file, error);
                };
            });
    // The engine keeps its reports four a second apart, and while nothing
    // arrives it still reports: the waiting counts.
    connect(engine, &BatchEngine::progressed, this, &DownloadController::showStatus);
    afterCommand = new AfterBatchCommand(this);
    connect(afterCommand, &AfterBatchCommand::ended, this, &DownloadController::afterCommandEnded);
    archive = new BackgroundArchive(ui->statusBar, this);
}

bool DownloadController::running() const
{
    return engine->running();
}

QString DownloadController::folder() const
{
    return copyFolders.downloadFolder();
}

void DownloadController::setWaitLimitMs(int ms)
{
    engine->setWaitLimitMs(ms);
}

void DownloadController::setAfterCommand(const QStringList& words, int limitMs)
{
    afterCommand->set(words, limitMs);
}

void DownloadController::setCamera(const QString& cameraAddress, int cameraPort)
{
    engine->setCamera(cameraAddress, cameraPort);
}

void DownloadController::setFolders(const CopyFolders& folders)
{
    copyFolders = folders;
    engine->setCopyFolders(folders);
}

QString DownloadController::detailsText() const
{
    // The summary whole, as the status bar may show it cut.
    QStringList lines{summaryText(), QString()};
    for (const BatchOutcome& outcome : engine->outcomes()) {
        lines << OffloadWords::outcomeLine(outcome);
    }
    const QStringList afterLines = afterCommand->lines();
    if (!afterLines.isEmpty()) {
        lines << QString() << afterLines;
    }
    const QStringList archiveLines = archive->lines();
    if (!archiveLines.isEmpty()) {
        lines << QString() << archiveLines;
    }
    return lines.join(QLatin1Char('\n'));
}

void DownloadController::showDetails()
{
    detailsButton->showDetails();
}

void DownloadController::retranslate()
{
    detailsButton->retranslate();
    reportButton->retranslate();
    archive->retranslate();
    if (!ui->lineEditDownloadLabel->text().isEmpty()) {
        ui->lineEditDownloadLabel->setText(WindowWords::tr("Download Progress:"));
    }
    rows.retranslate();
}

// The window takes the selected rows at the click and hands them over; the
// batch itself is the engine's (engine/BatchEngine), and this shows what it
// reports.
bool DownloadController::cancelled() const
{
    return engine->cancelled();
}

void DownloadController::start(const QList<int>& selected, const std::function<QString()>& leadText)
{
    if (engine->running()) {
        return;
    }
    const BatchRows::Taken taken = rows.take(selected);
    const QVector<BatchFile>& files = taken.files;
    if (files.isEmpty()) {
        status->show([] {
            return WindowWords::tr("No recording selected: select the rows to download first.");
        });
        return;
    }
    // The dive folder's name: its job code asked now, unless remembered;
    // its number counted by the preparation, which reads the disk.
    const Settings current = Settings::current();
    QString job;
    if (FolderTemplate(current.folderTemplate).usesJob()) {
        const std::optional<QString> chosen = JobDialog::jobFor(window);
        if (!chosen) {
            return;
        }
        job = *chosen;
    }
    const QDateTime now = wallClock ? wallClock() : QDateTime::currentDateTime();
    // The hardware type the link reported, if any.
    engine->setDiveFolder(current.folderTemplate,
                          {now.date(), now.time(), job, ui->lineEditHardType->text()});
    // The folders as set: the engine looks at them, their room and their
    // locks before its first file (prepared() or refused()), where a slow
    // disk holds no window.
    engine->setCopyFolders(copyFolders);
    BatchReport::Context context;
    context.vehicle = vehicleText();
    context.author = Settings::current().author;
    context.wholeCard = files.size() == ui->tableWidgetFileInfo->rowCount();
    engine->setReportContext(context);
    if (!engine->start(files)) {
        return;
    }
    reportButton->setReport(QString());
    rows.begin(taken);
    batchLead = leadText;
    // A Download pressed from the keyboard hands the focus to Cancel, the
    // one button that does something while the batch runs; disabled
    // buttons would otherwise pass it on along the row to the table.
    const bool keyboardHere = ui->pushButtonDownloadFile->hasFocus();
    manifestNotes.clear();
    verdict.reset();
    afterCommand->batchStarted();
    // Known once the engine has looked.
    batchFolders = CopyFolders();
    emit runningChanged(true);
    ui->pushButtonCancelDownload->show();
    if (keyboardHere) {
        ui->pushButtonCancelDownload->setFocus(Qt::OtherFocusReason);
    }
    // The bar is up, empty, from the click on; the status says "Preparing…"
    // if the folders take a while, then the progress.
    ui->progressBarDownLoad->setValue(0);
    ui->progressBarDownLoad->show();
    preparingTimer->start(PreparingShownAfterMs);
}

// The batch fetched nothing: the folders lack the room, another program
// downloads into one of them, or one is given twice. Said in red; the
// selection stays.
void DownloadController::refused(const BatchEngine::Refusal& why)
{
    preparingTimer->stop();
    endShown();
    if (why.reason == BatchRefusal::FolderBusy) {
        status->show([] { return BatchWords::folderBusy(); }, true);
        return;
    }
    const BatchEngine::Room room = why.room;
    QString where = why.reason == BatchRefusal::SameFolder ? why.folder : room.folder;
    where.chop(1);
    if (why.reason == BatchRefusal::SameFolder) {
        status->show([where] { return BatchWords::sameFolderTwice(where); }, true);
        return;
    }
    status->show([room, where] { return BatchWords::noRoom(room.needed, room.available, where); },
                 true);
}

// The engine starts a file of the batch: its counter, caption and bar.
void DownloadController::showFileStarted()
{
    emit progressShown();
    const BatchProgress now = engine->progress();
    ui->lineEditDownloadProgress->setText(
        QString("%1%2%3").arg(now.current + 1).arg("/").arg(now.count));
    ui->lineEditDownloadLabel->setText(WindowWords::tr("Download Progress:"));
    ui->progressBarDownLoad->setValue(0);
    ui->progressBarDownLoad->show();
}

// The camera's part of a file is over: the bar goes until the next file.
void DownloadController::transferOver()
{
    ui->progressBarDownLoad->hide();
    if (engine->cancelled() || engine->progress().current + 1 >= engine->outcomes().size()) {
        // Nothing left to cancel; the caption and the counter stay until the
        // last file is on disk.
        hideCancelKeepingFocus();
    }
}

void DownloadController::fileDone(const BatchOutcome& outcome)
{
    rows.mark(outcome);
    if (DownloadOutcome::isStored(outcome.result)) {
        emit fileStored();
    }
}

void DownloadController::endShown()
{
    hideCancelKeepingFocus();
    ui->progressBarDownLoad->hide();
    ui->lineEditDownloadLabel->clear();
    ui->lineEditDownloadProgress->clear();
    emit runningChanged(false);
    if (focusParked) {
        // Back where the keyboard started the batch.
        focusParked = false;
        ui->pushButtonDownloadFile->setFocus(Qt::OtherFocusReason);
    }
}

void DownloadController::finished()
{
    preparingTimer->stop();
    // Before endShown(): the look that gives the verdict is asked for there.
    afterCommand->batchEnded();
    endShown();
    reportButton->setReport(engine->report().html);
    // When something is not on disk, exactly that stays selected, so the next
    // click on Download File fetches it.
    rows.selectLeft(engine->outcomes());
    showStatus();
    // The verified copies of the main folder, when the batch has new ones.
    for (const BatchOutcome& outcome : engine->outcomes()) {
        if (DownloadOutcome::isStored(outcome.result)) {
            archive->batchStored(copyFolders.downloadFolder());
            break;
        }
    }
}

QString DownloadController::vehicleText() const
{
    const QString type = ui->lineEditHardType->text();
    if (type.isEmpty()) {
        return QString();
    }
    const QList<QPair<QString, QString>> fields = {
        {WindowWords::tr("HardwareType:"), type},
        {WindowWords::tr("HardwareVersion:"), ui->lineEditHardVer->text()},
        {WindowWords::tr("SoftwareVersion:"), ui->lineEditSoftVer->text()},
        {WindowWords::tr("ProtocolVersion:"), ui->lineEditProtocolVer->text()},
        {WindowWords::tr("BootloaderVersion:"), ui->lineEditBootVer->text()},
    };
    QStringList parts;
    for (const auto& field : fields) {
        parts << field.first + QLatin1Char(' ') + field.second;
    }
    return parts.join(QLatin1String(LeadSeparator));
}

QString DownloadController::lastReport() const
{
    return reportButton->report();
}

void DownloadController::openReport()
{
    reportButton->open();
}

void DownloadController::cancel()
{
    if (!engine->running() || engine->cancelled()) {
        return;
    }
    engine->cancel();
    hideCancelKeepingFocus();
    showStatus();
}

// Hiding the focused Cancel would pass the focus on to the next widget that
// takes it: it waits on the Download button's row instead (Browse, the one
// card button enabled during a batch), and goes back to Download at the end.
void DownloadController::hideCancelKeepingFocus()
{
    if (ui->pushButtonCancelDownload->hasFocus()) {
        focusParked = true;
        ui->pushButtonEnterTFcard->setFocus(Qt::OtherFocusReason);
    }
    ui->pushButtonCancelDownload->hide();
}

// The bar takes int values: totals beyond INT_MAX are scaled down, both
// numbers by the same divisor, so the bar still ends full.
void DownloadController::showFileProgress(qint64 bytesRead, qint64 totalBytes)
{
    qint64 divisor = 1;
    if (totalBytes > INT_MAX) {
        divisor = totalBytes / INT_MAX + 1;
    }
    ui->progressBarDownLoad->setMaximum(int(qMax<qint64>(0, totalBytes / divisor)));
    ui->progressBarDownLoad->setValue(int(qBound(qint64(0), bytesRead / divisor, qint64(INT_MAX))));
}

void DownloadController::showStatus()
{
    const QVector<BatchOutcome>& outcomes = engine->outcomes();
    if (outcomes.isEmpty()) {
        return;
    }
    bool failed = false;
    for (const BatchOutcome& outcome : outcomes) {
        failed = failed || outcome.result == DownloadOutcome::Failed;
    }
    failed = failed || !manifestNotes.isEmpty() || FolderWords::alert(batchFolders);
    // Worded from the batch as it stands whenever it is shown (a language
    // switch included); each change of the batch shows it again.
    if (engine->running()) {
        status->show([this] { return progressText(); }, failed);
    } else {
        status->showSummary([this] { return summaryText(); }, failed,
                            [this] { return verdictText(); });
    }
}

QString DownloadController::progressText() const
{
    // A backup that gets no copy leads the line for the whole batch, and
    // so does what started it by itself.
    QString lead = FolderWords::alert(batchFolders)
                       ? FolderWords::note(batchFolders) + QString::fromUtf8(LeadSeparator)
                       : QString();
    if (batchLead) {
        lead = batchLead() + QString::fromUtf8(LeadSeparator) + lead;
    }
    return ProgressLine::fitted(lead, engine->progress(), ui->statusBar->fontMetrics(),
                                status->room(StatusMarginPx));
}

void DownloadController::showVerdict(const CardCensus& card)
{
    if (engine->running() || engine->outcomes().isEmpty()) {
        return;
    }
    const bool first = !verdict;
    verdict = card;
    if (afterCommand->due()) {
        runAfterCommand(card);
    }
    if (first) {
        emit verdictReached(card);
    }
    // Another text has taken the summary's place: it stays.
    if (status->summaryUp()) {
        showStatus();
    }
}

// The card's verdict counts every recording of the card as the last reading
// listed it (those the rows leave out too) by a look at the folders taken
// after the batch, the one that Format asks by; the batch's own outcomes must
// be whole as well.
void DownloadController::runAfterCommand(const CardCensus& card)
{
    AfterCommand::Facts facts;
    facts.report = engine->report().html;
    // The folders the batch stored into: each dive's own, under a template.
    for (const QString& folder : engine->folders()) {
        facts.folders << QDir::cleanPath(folder);
    }
    facts.recordings = card.recordings();
    afterCommand->verdictReached(card.safe() && batchWhole(), facts);
}

bool DownloadController::batchWhole() const
{
    if (engine->cancelled() || !manifestNotes.isEmpty() || FolderWords::alert(batchFolders)) {
        return false;
    }
    for (const BatchOutcome& outcome : engine->outcomes()) {
        if (!outcome.stored()) {
            return false;
        }
    }
    return true;
}

QString DownloadController::verdictText() const
{
    return verdict ? BatchWords::verdict(*verdict) : BatchWords::checkingCopies();
}

QString DownloadController::summaryText() const
{
    QString summary = BatchWords::summary(engine->outcomes(), engine->cancelled());
    // The backup that got no copy, or shares the download folder's disk,
    // next: the end of a long summary gives way.
    const QString folderNote = FolderWords::note(batchFolders);
    if (!folderNote.isEmpty()) {
        summary = folderNote + QString::fromUtf8(LeadSeparator) + summary;
    }
    // Where this batch went, when not into the folders themselves.
    if (!engine->diveFolder().isEmpty()) {
        summary = BatchWords::diveFolder(engine->diveFolder()) + QString::fromUtf8(LeadSeparator) +
                  summary;
    }
    // Whether the card may be formatted now first: it is never cut.
    const QString head = verdict ? BatchWords::verdictNamed(*verdict) : verdictText();
    summary = head + QString::fromUtf8(LeadSeparator) + summary;
    for (const std::function<QString()>& note : manifestNotes) {
        summary += QLatin1Char(' ') + note();
    }
    return summary;
}
