#include "DownloadController.h"

#include "AfterCommandWords.h"
#include "BatchEngine.h"
#include "BatchWords.h"
#include "CardTable.h"
#include "DownloadOutcome.h"
#include "FolderTemplate.h"
#include "FolderWords.h"
#include "JobDialog.h"
#include "ManifestHistory.h"
#include "ManifestWords.h"
#include "OffloadWords.h"
#include "ReportWords.h"
#include "SafeMarks.h"
#include "Settings.h"
#include "StatusReporter.h"
#include "WindowWords.h"
#include "ui_MainWindow.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <climits>

using CardTable::NameColumn;

namespace {
const char FailedColour[] = "red";
// The details box's first size.
constexpr int DetailsWidthPx = 560;
constexpr int DetailsHeightPx = 320;
// What the status bar keeps free beside its text (its margins, the size grip).
constexpr int StatusMarginPx = 32;
// The least of a long name the progress text keeps, elided in the middle.
constexpr int MinNamePx = 60;
// A preparation that takes longer than this says "Preparing…"; a quick one
// shows nothing in between.
constexpr int PreparingShownAfterMs = 300;
// Between the folders' note and the progress or summary that follows it.
const char LeadSeparator[] = " \u00b7 ";
} // namespace

DownloadController::DownloadController(Ui_MainWindow* form, StatusReporter* reporter,
                                       const QString& cameraAddress, int cameraPort,
                                       const CopyFolders& folders, QWidget* owner)
    : QObject(owner), ui(form), status(reporter), window(owner), copyFolders(folders)
{
    window->installEventFilter(this);
    detailsButton = new QPushButton(WindowWords::tr("Details"), window);
    detailsButton->setObjectName(QStringLiteral("pushButtonDownloadDetails"));
    detailsButton->hide();
    ui->statusBar->addPermanentWidget(detailsButton);
    connect(detailsButton, &QPushButton::clicked, this, &DownloadController::showDetails);
    openReportButton = new QPushButton(WindowWords::tr("Open report"), window);
    openReportButton->setObjectName(QStringLiteral("pushButtonOpenReport"));
    openReportButton->hide();
    ui->statusBar->addPermanentWidget(openReportButton);
    connect(openReportButton, &QPushButton::clicked, this, &DownloadController::openReport);
    status->summaryChanged = [this](bool up) {
        detailsButton->setVisible(up);
        openReportButton->setVisible(up && !reportPath.isEmpty());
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
    // The command's process is read and ended by the window's event loop,
    // which never waits for it.
    afterCommand = new AfterCommand(this);
    connect(afterCommand, &AfterCommand::ended, this, [this](const AfterCommand::Outcome& ended) {
        // One still running from an earlier batch is not this batch's.
        if (after == After::Running) {
            after = After::Ended;
            afterOutcome = ended;
        }
        emit afterCommandEnded(ended);
    });
}

// Yes stops the batch as Cancel does and lets the window close: what is
// stored stays, and the cut file's part is there for the next batch. No, the
// default, keeps the window and the batch.
bool DownloadController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window || event->type() != QEvent::Close || !engine->running()) {
        return false;
    }
    // One literal, as the translation table finds it.
    // clang-format off
    const QString question = WindowWords::tr("A download is running. Stop it and quit? What is downloaded stays, and the rest resumes next time.");
    // clang-format on
    QMessageBox box(QMessageBox::Question, WindowWords::tr("Quit"), question,
                    QMessageBox::Yes | QMessageBox::No, window);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) {
        event->ignore();
        return true;
    }
    cancel();
    return false;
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
    afterWords = words;
    afterLimitMs = limitMs;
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
    const QStringList afterLines = afterCommandLines();
    if (!afterLines.isEmpty()) {
        lines << QString() << afterLines;
    }
    return lines.join(QLatin1Char('\n'));
}

void DownloadController::showDetails()
{
    QDialog box(window);
    box.setObjectName(QStringLiteral("downloadDetails"));
    box.setWindowTitle(WindowWords::tr("Details"));
    auto* layout = new QVBoxLayout(&box);
    auto* list = new QPlainTextEdit(detailsText(), &box);
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
    QPushButton* copy = buttons->addButton(WindowWords::tr("Copy"), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, &box,
            [list] { QGuiApplication::clipboard()->setText(list->toPlainText()); });
    connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    box.resize(DetailsWidthPx, DetailsHeightPx);
    box.exec();
}

void DownloadController::retranslate()
{
    detailsButton->setText(WindowWords::tr("Details"));
    openReportButton->setText(WindowWords::tr("Open report"));
    if (!ui->lineEditDownloadLabel->text().isEmpty()) {
        ui->lineEditDownloadLabel->setText(WindowWords::tr("Download Progress:"));
    }
    retranslateRows();
}

// The window takes the selected rows at the click and hands them over; the
// batch itself is the engine's (engine/BatchEngine), and this shows what it
// reports.
bool DownloadController::cancelled() const
{
    return engine->cancelled();
}

void DownloadController::start(const QList<int>& rows, const std::function<QString()>& leadText)
{
    if (engine->running()) {
        return;
    }
    QVector<BatchFile> files;
    QVector<QPersistentModelIndex> taken;
    QSet<QString> names;
    for (const int selected : rows) {
        const QTableWidgetItem* cell = ui->tableWidgetFileInfo->item(selected, NameColumn);
        // Each recording once: two transfers of one name would share its part file.
        if (cell == nullptr || names.contains(cell->text())) {
            continue;
        }
        names.insert(cell->text());
        BatchFile file;
        file.name = cell->text();
        const int row = cell->row();
        const QTableWidgetItem* sizeCell =
            ui->tableWidgetFileInfo->item(row, CardTable::SizeColumn);
        const QVariant size =
            sizeCell != nullptr ? sizeCell->data(CardTable::SizeRole) : QVariant();
        file.size = size.isValid() ? size.toLongLong() : -1;
        const QTableWidgetItem* dateCell =
            ui->tableWidgetFileInfo->item(row, CardTable::DateColumn);
        if (dateCell != nullptr) {
            file.recorded = dateCell->data(CardTable::RecordedRole).toDateTime();
        }
        files << file;
        taken << QPersistentModelIndex(ui->tableWidgetFileInfo->model()->index(row, NameColumn));
    }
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
    reportPath.clear();
    openReportButton->setToolTip(QString());
    cells = taken;
    batchLead = leadText;
    // A Download pressed from the keyboard hands the focus to Cancel, the
    // one button that does something while the batch runs; disabled
    // buttons would otherwise pass it on along the row to the table.
    const bool keyboardHere = ui->pushButtonDownloadFile->hasFocus();
    manifestNotes.clear();
    verdict.reset();
    after = After::None;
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
    markRow(outcome);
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
    if (!afterWords.isEmpty() && !afterCommand->running()) {
        after = After::Due;
        dueWords = afterWords;
        dueLimitMs = afterLimitMs;
    }
    endShown();
    reportPath = engine->report().html;
    openReportButton->setToolTip(reportPath);

    // When something is not on disk, exactly that stays selected, so the next
    // click on Download File fetches it: the failed files, the cancelled one
    // and the ones never started. A batch that stored everything leaves the
    // selection as it was, for the Delete File that follows.
    const QVector<BatchOutcome>& outcomes = engine->outcomes();
    QList<int> left;
    for (int i = 0; i < outcomes.size(); ++i) {
        if (!outcomes.at(i).stored()) {
            left << i;
        }
    }
    if (!left.isEmpty()) {
        QHash<QString, int> rows;
        QTableWidget* table = ui->tableWidgetFileInfo;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem* cell = table->item(row, NameColumn);
            if (cell != nullptr && !rows.contains(cell->text())) {
                rows.insert(cell->text(), row);
            }
        }
        table->clearSelection();
        for (const int i : left) {
            const int row = rows.value(outcomes.at(i).name, -1);
            if (row < 0) {
                continue;
            }
            // A browse during the batch made the rows anew: mark the new one.
            if (!cells.at(i).isValid()) {
                cells[i] = QPersistentModelIndex(table->model()->index(row, NameColumn));
                markRow(outcomes.at(i));
            }
            table->selectionModel()->select(table->model()->index(row, NameColumn),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
        }
    }
    showStatus();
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
    return reportPath;
}

void DownloadController::openReport()
{
    if (!reportPath.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(reportPath));
    }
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

// A long name is elided in the middle, so that the counts, the bytes, the
// speed and the time left always show.
QString DownloadController::progressText() const
{
    BatchProgress now = engine->progress();
    // A backup that gets no copy leads the line for the whole batch, and
    // so does what started it by itself.
    QString lead = FolderWords::alert(batchFolders)
                       ? FolderWords::note(batchFolders) + QString::fromUtf8(LeadSeparator)
                       : QString();
    if (batchLead) {
        lead = batchLead() + QString::fromUtf8(LeadSeparator) + lead;
    }
    const QString full = lead + BatchWords::progress(now);
    const QFontMetrics metrics = ui->statusBar->fontMetrics();
    const int room = status->room(StatusMarginPx);
    if (metrics.horizontalAdvance(full) <= room) {
        return full;
    }
    const QString name = now.name;
    now.name.clear();
    const int nameRoom =
        qMax(MinNamePx, room - metrics.horizontalAdvance(lead + BatchWords::progress(now)));
    now.name = metrics.elidedText(name, Qt::ElideMiddle, nameRoom);
    return lead + BatchWords::progress(now);
}

void DownloadController::showVerdict(const CardCensus& card)
{
    if (engine->running() || engine->outcomes().isEmpty()) {
        return;
    }
    const bool first = !verdict;
    verdict = card;
    if (after == After::Due) {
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
    if (!card.safe() || !batchWhole()) {
        after = After::NotRun;
        return;
    }
    AfterCommand::Facts facts;
    facts.report = engine->report().html;
    // The folders the batch stored into: each dive's own, under a template.
    for (const QString& folder : engine->folders()) {
        facts.folders << QDir::cleanPath(folder);
    }
    facts.recordings = card.recordings();
    afterOutcome = AfterCommand::Outcome();
    afterOutcome.program = dueWords.first();
    // Before the start: a program that cannot be started may be said at once.
    after = After::Running;
    if (!afterCommand->start(dueWords, facts, dueLimitMs)) {
        after = After::None;
    }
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

QStringList DownloadController::afterCommandLines() const
{
    switch (after) {
    case After::NotRun:
        return {AfterCommandWords::notRun()};
    case After::Running:
        return {AfterCommandWords::running(afterOutcome.program)};
    case After::Ended:
        return AfterCommandWords::outcome(afterOutcome);
    case After::None:
    case After::Due:
        break;
    }
    return {};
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

void DownloadController::markRow(const BatchOutcome& item)
{
    if (item.index < 0 || item.index >= cells.size() || !cells.at(item.index).isValid()) {
        return;
    }
    QTableWidgetItem* cell = ui->tableWidgetFileInfo->item(cells.at(item.index).row(), NameColumn);
    if (cell == nullptr || cell->text() != item.name) {
        return;
    }
    if (item.result == DownloadOutcome::Failed) {
        cell->setData(Qt::ForegroundRole, QColor(FailedColour));
        cell->setData(CardTable::FailReasonRole, item.reason);
        cell->setData(CardTable::FailDetailRole, item.detail);
        cell->setData(CardTable::FailOtherDetailRole, item.otherDetail);
        cell->setToolTip(SafeMarks::tipOf(cell));
    } else if (DownloadOutcome::isStored(item.result)) {
        cell->setData(Qt::ForegroundRole, QVariant());
        cell->setData(CardTable::FailReasonRole, QVariant());
        cell->setData(CardTable::FailDetailRole, QVariant());
        cell->setData(CardTable::FailOtherDetailRole, QVariant());
        cell->setToolTip(SafeMarks::tipOf(cell));
    }
}

void DownloadController::retranslateRows()
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* cell = table->item(row, NameColumn);
        if (cell == nullptr || !cell->data(CardTable::FailReasonRole).isValid()) {
            continue;
        }
        cell->setToolTip(SafeMarks::tipOf(cell));
    }
}
