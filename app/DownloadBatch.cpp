#include "MainWindow.h"

#include "BatchEngine.h"
#include "BatchWords.h"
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
const char FailedColour[] = "red";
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
    // A Download pressed from the keyboard hands the focus to Cancel, the
    // one button that does something while the batch runs; disabled
    // buttons would otherwise pass it on along the row to the table.
    const bool keyboardHere = ui->pushButtonDownloadFile->hasFocus();
    ui->pushButtonDownloadFile->setEnabled(false);
    downloadEngine->start(files);
    updateCardButtons();
    ui->pushButtonCancelDownload->show();
    if (keyboardHere) {
        ui->pushButtonCancelDownload->setFocus(Qt::OtherFocusReason);
    }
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
        hideCancelKeepingFocus();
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
    hideCancelKeepingFocus();
    ui->progressBarDownLoad->hide();
    ui->lineEditDownloadLabel->clear();
    ui->lineEditDownloadProgress->clear();
    ui->pushButtonDownloadFile->setEnabled(true);
    updateCardButtons();
    if (downloadFocusParked) {
        // Back where the keyboard started the batch.
        downloadFocusParked = false;
        ui->pushButtonDownloadFile->setFocus(Qt::OtherFocusReason);
    }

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
    hideCancelKeepingFocus();
    showDownloadStatus();
}

// Hiding the focused Cancel would pass the focus on to the next widget that
// takes it: it waits on the Download button's row instead (Browse, the one
// card button enabled during a batch), and goes back to Download at the end.
void MainWindow::hideCancelKeepingFocus()
{
    if (ui->pushButtonCancelDownload->hasFocus()) {
        downloadFocusParked = true;
        ui->pushButtonEnterTFcard->setFocus(Qt::OtherFocusReason);
    }
    ui->pushButtonCancelDownload->hide();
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
    return BatchWords::progress(downloadEngine->progress());
}

QString MainWindow::downloadSummaryText() const
{
    return BatchWords::summary(downloadEngine->outcomes(), downloadEngine->cancelled());
}

QString MainWindow::downloadReasonText(int reason, qint64 detail, qint64 otherDetail) const
{
    return BatchWords::reason(reason, detail, otherDetail);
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
