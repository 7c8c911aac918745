#include "MainWindow.h"

#include "BatchEngine.h"
#include "CardTable.h"
#include "DownloadOutcome.h"
#include "ui_MainWindow.h"

#include <QColor>
#include <QHash>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>

#include <climits>

using CardTable::NameColumn;

namespace {
// The status bar's progress changes at most four times a second.
constexpr int StatusIntervalMs = BatchEngine::ProgressIntervalMs;
// Failed files the summary names; the rest are counted.
constexpr int NamedFailures = 3;
// Files stored under a new name that the summary names.
constexpr int NamedRenames = 3;
constexpr qint64 BytesPerKiB = 1024;
constexpr qint64 SecondsPerMinute = 60;
constexpr qint64 SecondsPerHour = 3600;
const char FailedColour[] = "red";
const char Separator[] = " \u00b7 ";
} // namespace

// The batch itself is the engine's (card/BatchEngine): the window takes the
// selected rows at the click, hands them over, and shows what the engine
// reports.
void MainWindow::on_pushButtonDownloadFile_clicked()
{
    if (downloadEngine->running() || !linkedForCardAction()) {
        return;
    }
    GetSelectedFiles();
    // The batch's own list, highest row first: whatever happens to the table
    // or the selection while it runs, these are the files it fetches.
    QVector<BatchFile> files;
    QVector<QPersistentModelIndex> cells;
    QSet<QString> taken;
    for (; selectedCursor < selectedCount; ++selectedCursor) {
        const QTableWidgetItem* cell =
            ui->tableWidgetFileInfo->item(selectedRows[selectedCursor], NameColumn);
        // Each recording once: two transfers of one name would share its part file.
        if (cell == nullptr || taken.contains(cell->text())) {
            continue;
        }
        taken.insert(cell->text());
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
        cells << QPersistentModelIndex(ui->tableWidgetFileInfo->model()->index(row, NameColumn));
    }
    if (files.isEmpty()) {
        showStatus([] { return tr("No recording selected: select the rows to download first."); });
        return;
    }
    downloadCells = cells;
    ui->pushButtonDownloadFile->setEnabled(false);
    ui->pushButtonCancelDownload->show();
    downloadEngine->start(files);
    updateCardButtons();
}

// The engine starts file index of the batch.
void MainWindow::downloadFileStarted(int index)
{
    DownloadFile(downloadEngine->outcomes().at(index).name);
}

void MainWindow::DownloadFile(QString fileName)
{
    Q_UNUSED(fileName);
    const BatchProgress now = downloadEngine->progress();
    ui->lineEditDownloadProgress->setText(
        QString("%1%2%3").arg(now.current + 1).arg("/").arg(now.count));
    ui->lineEditDownloadLabel->setText(tr("Download Progress:"));
    ui->progressBarDownLoad->setValue(0);
    ui->progressBarDownLoad->show();
    ui->pushButtonDownloadFile->setEnabled(false);
    scheduleDownloadStatus();
}

// The camera's part of a file is over: the bar goes until the next file.
void MainWindow::DownloadFileFinished()
{
    ui->progressBarDownLoad->hide();
    if (downloadEngine->cancelled() ||
        downloadEngine->progress().current + 1 >= downloadEngine->outcomes().size()) {
        // Nothing left to cancel; the caption and the counter stay until the
        // last file is on disk.
        ui->pushButtonCancelDownload->hide();
    }
}

void MainWindow::downloadFileOutcome(const BatchOutcome& outcome)
{
    markDownloadRow(outcome);
    scheduleDownloadStatus();
}

void MainWindow::endDownloadBatch()
{
    downloadStatusTimer->stop();
    ui->pushButtonCancelDownload->hide();
    ui->progressBarDownLoad->hide();
    ui->lineEditDownloadLabel->clear();
    ui->lineEditDownloadProgress->clear();
    ui->pushButtonDownloadFile->setEnabled(true);
    updateCardButtons();

    // When something is not on disk, exactly that stays selected, so the next
    // click on Download File fetches it: the failed files, the cancelled one
    // and the ones never started. A batch that stored everything leaves the
    // selection as it was, for the Delete File that follows.
    const QVector<BatchOutcome>& outcomes = downloadEngine->outcomes();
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
            if (!downloadCells.at(i).isValid()) {
                downloadCells[i] = QPersistentModelIndex(table->model()->index(row, NameColumn));
                markDownloadRow(outcomes.at(i));
            }
            table->selectionModel()->select(table->model()->index(row, NameColumn),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
        }
    }
    showDownloadStatus();
}

void MainWindow::on_pushButtonCancelDownload_clicked()
{
    if (!downloadEngine->running() || downloadEngine->cancelled()) {
        return;
    }
    downloadEngine->cancel();
    ui->pushButtonCancelDownload->hide();
    showDownloadStatus();
}

// The bar takes int values: totals beyond INT_MAX are scaled down, both
// numbers by the same divisor, so the bar still ends full.
void MainWindow::updateDownloadFileProgress(qint64 bytesRead, qint64 totalBytes)
{
    qint64 divisor = 1;
    if (totalBytes > INT_MAX) {
        divisor = totalBytes / INT_MAX + 1;
    }
    ui->progressBarDownLoad->setMaximum(int(qMax<qint64>(0, totalBytes / divisor)));
    ui->progressBarDownLoad->setValue(int(qBound(qint64(0), bytesRead / divisor, qint64(INT_MAX))));
    scheduleDownloadStatus();
}

void MainWindow::scheduleDownloadStatus()
{
    if (downloadStatusTimer->isActive()) {
        return;
    }
    const qint64 since =
        downloadStatusShown.isValid() ? downloadStatusShown.elapsed() : StatusIntervalMs;
    if (since >= StatusIntervalMs) {
        showDownloadStatus();
    } else {
        downloadStatusTimer->start(int(StatusIntervalMs - since));
    }
}

void MainWindow::showDownloadStatus()
{
    const QVector<BatchOutcome>& outcomes = downloadEngine->outcomes();
    if (outcomes.isEmpty()) {
        return;
    }
    bool failed = false;
    for (const BatchOutcome& outcome : outcomes) {
        failed = failed || outcome.result == DownloadOutcome::Failed;
    }
    // Worded from the batch as it stands whenever it is shown (a language
    // switch included); each change of the batch shows it again.
    showStatus(
        [this] {
            return downloadEngine->running() ? downloadProgressText() : downloadSummaryText();
        },
        failed);
    // Counted from when the text is up, so that however late this ran, two
    // texts are never closer than StatusIntervalMs on screen.
    downloadStatusShown.start();
}

QString MainWindow::downloadProgressText() const
{
    const BatchProgress now = downloadEngine->progress();
    QString text;
    if (now.cancelling) {
        text = tr("Cancelling: %1").arg(now.name);
    } else {
        text = now.name;
    }
    text += Separator + tr("file %1 of %2").arg(now.current + 1).arg(now.count);
    text += Separator + tr("%1 of %2").arg(byteText(now.done), byteText(now.total));
    // Below 1 KB/s the speed reads as "0 B/s" and the time left means
    // nothing: neither is shown.
    if (now.secondsLeft >= 0) {
        text += Separator + tr("%1/s").arg(byteText(qint64(now.bytesPerSecond)));
        text += Separator + tr("%1 left").arg(durationText(now.secondsLeft));
    }
    return text;
}

QString MainWindow::downloadSummaryText() const
{
    int downloaded = 0;
    int already = 0;
    int notDone = 0;
    QStringList failures;
    QStringList renamed;
    for (const BatchOutcome& item : downloadEngine->outcomes()) {
        switch (item.result) {
        case DownloadOutcome::Downloaded:
            ++downloaded;
            if (item.localName != item.name) {
                renamed << item.localName;
            }
            break;
        case DownloadOutcome::AlreadyDownloaded:
            ++already;
            break;
        case DownloadOutcome::Failed:
            failures << tr("%1 (%2)").arg(
                item.name, downloadReasonText(item.reason, item.detail, item.otherDetail));
            break;
        default:
            ++notDone;
            break;
        }
    }
    const auto listed = [this](QStringList names, int shown) {
        const int more = names.size() - shown;
        QString text = names.mid(0, shown).join(tr(", "));
        if (more > 0) {
            text += tr(", ") + tr("and %1 more").arg(more);
        }
        return text;
    };

    QStringList parts;
    parts << tr("Downloaded %1 of %2").arg(downloaded).arg(downloadEngine->outcomes().size());
    if (already > 0) {
        parts << tr("%1 already downloaded").arg(already);
    }
    if (!renamed.isEmpty()) {
        parts << tr("%1 stored under a new name: %2")
                     .arg(renamed.size())
                     .arg(listed(renamed, NamedRenames));
    }
    if (!failures.isEmpty()) {
        parts << tr("%1 failed: %2").arg(failures.size()).arg(listed(failures, NamedFailures));
    }
    if (downloadEngine->cancelled() && notDone > 0) {
        parts << tr("cancelled: %1 not downloaded").arg(notDone);
    }
    return parts.join(Separator);
}

QString MainWindow::downloadReasonText(int reason, qint64 detail, qint64 otherDetail) const
{
    switch (reason) {
    case DownloadOutcome::CameraStatus:
        return tr("the camera answered %1").arg(detail);
    case DownloadOutcome::CameraSilent:
        return tr("the camera stopped sending");
    case DownloadOutcome::ConnectionLost:
        return tr("the connection was lost");
    case DownloadOutcome::CameraUnreachable:
        return tr("the camera could not be reached");
    case DownloadOutcome::ReplyUnusable:
        return tr("the camera's reply could not be read");
    case DownloadOutcome::DiskFull:
        return tr("the disk is full");
    case DownloadOutcome::FolderNotWritable:
        return tr("the folder cannot be written");
    case DownloadOutcome::NameRefused:
        return tr("the name is not allowed");
    case DownloadOutcome::NoFreeName:
        return tr("no free name is left in the folder");
    case DownloadOutcome::SizesDisagree:
        return tr("the camera's sizes for this recording disagree: %1 and %2")
            .arg(detail)
            .arg(otherDetail);
    case DownloadOutcome::PastSize:
        return tr("the camera sent more than the recording's size");
    case DownloadOutcome::WouldFillDisk:
        return tr("the camera's reply has no size and would fill the disk");
    case DownloadOutcome::PartsFolderIsFile:
        return tr("a file named .partial in the download folder stands where the part files go");
    case DownloadOutcome::PartsFolderIsLink:
        return tr("a link named .partial in the download folder stands where the part files go");
    default:
        return tr("the file could not be written (error %1)").arg(detail);
    }
}

QString MainWindow::byteText(qint64 bytes) const
{
    if (bytes < BytesPerKiB) {
        return QString("%1 B").arg(bytes);
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / BytesPerKiB;
    int unit = 0;
    while (value >= BytesPerKiB && unit + 1 < int(sizeof units / sizeof units[0])) {
        value /= BytesPerKiB;
        ++unit;
    }
    return QString("%1 %2").arg(value, 0, 'f', 1).arg(units[unit]);
}

QString MainWindow::durationText(qint64 seconds) const
{
    if (seconds < SecondsPerMinute) {
        return tr("%1 s").arg(seconds);
    }
    if (seconds < SecondsPerHour) {
        return tr("%1 min %2 s")
            .arg(seconds / SecondsPerMinute)
            .arg(seconds % SecondsPerMinute, 2, 10, QChar('0'));
    }
    return tr("%1 h %2 min")
        .arg(seconds / SecondsPerHour)
        .arg(seconds % SecondsPerHour / SecondsPerMinute, 2, 10, QChar('0'));
}

void MainWindow::markDownloadRow(const BatchOutcome& item)
{
    if (item.index < 0 || item.index >= downloadCells.size() ||
        !downloadCells.at(item.index).isValid()) {
        return;
    }
    QTableWidgetItem* cell =
        ui->tableWidgetFileInfo->item(downloadCells.at(item.index).row(), NameColumn);
    if (cell == nullptr || cell->text() != item.name) {
        return;
    }
    if (item.result == DownloadOutcome::Failed) {
        cell->setData(Qt::ForegroundRole, QColor(FailedColour));
        cell->setData(CardTable::FailReasonRole, item.reason);
        cell->setData(CardTable::FailDetailRole, item.detail);
        cell->setData(CardTable::FailOtherDetailRole, item.otherDetail);
        cell->setToolTip(tr("Download failed: %1")
                             .arg(downloadReasonText(item.reason, item.detail, item.otherDetail)));
    } else if (DownloadOutcome::isStored(item.result)) {
        cell->setData(Qt::ForegroundRole, QVariant());
        cell->setData(CardTable::FailReasonRole, QVariant());
        cell->setData(CardTable::FailDetailRole, QVariant());
        cell->setData(CardTable::FailOtherDetailRole, QVariant());
        cell->setToolTip(QString());
    }
}

void MainWindow::retranslateDownloadRows()
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* cell = table->item(row, NameColumn);
        if (cell == nullptr || !cell->data(CardTable::FailReasonRole).isValid()) {
            continue;
        }
        cell->setToolTip(
            tr("Download failed: %1")
                .arg(downloadReasonText(cell->data(CardTable::FailReasonRole).toInt(),
                                        cell->data(CardTable::FailDetailRole).toLongLong(),
                                        cell->data(CardTable::FailOtherDetailRole).toLongLong())));
    }
}
