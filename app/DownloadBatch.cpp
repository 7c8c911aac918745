#include "MainWindow.h"

#include "DownloadFileThread.h"
#include "ui_MainWindow.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QThread>

#include <climits>

namespace {
constexpr int NameColumn = 0;
// Pause of the GUI thread after each file, as between two requests.
constexpr unsigned long FilePauseUs = 200;
} // namespace

void MainWindow::on_pushButtonDownloadFile_clicked()
{
    if (!linkedForCardAction()) {
        return;
    }
    GetSelectedFiles();
    // The batch's own list, highest row first: whatever happens to the table
    // or the selection while it runs, these are the files it fetches.
    QStringList names;
    for (; selectedCursor < selectedCount; ++selectedCursor) {
        const QTableWidgetItem* item =
            ui->tableWidgetFileInfo->item(selectedRows[selectedCursor], NameColumn);
        if (item != nullptr) {
            names << item->text();
        }
    }
    if (names.isEmpty()) {
        showStatus([] { return tr("No recording selected: select the rows to download first."); });
        return;
    }
    downloadNames = names;
    downloadCursor = 1;
    DownloadFile(downloadNames.at(0));
}

void MainWindow::DownloadFile(QString fileName)
{
    ui->lineEditDownloadProgress->setText(
        QString("%1%2%3").arg(downloadCursor).arg("/").arg(downloadNames.size()));
    ui->lineEditDownloadLabel->setText(tr("Download Progress:"));
    ui->progressBarDownLoad->setValue(0);
    ui->progressBarDownLoad->show();
    ui->pushButtonDownloadFile->setEnabled(false);

    auto* thread = new DownloadFileThread(this);
    thread->fileName = fileName;
    connect(thread, SIGNAL(updateDownloadFileProgress(qint64, qint64)), this,
            SLOT(updateDownloadFileProgress(qint64, qint64)));
    connect(thread, SIGNAL(downloadFileFinished()), this, SLOT(DownloadFileFinished()));
    // A finished thread object goes at once: each holds descriptors, and a
    // long session would otherwise keep one per file it ever fetched. Its last
    // signal comes once the stored file is flushed to disk, after the batch
    // has moved on; the destructor waits for run() to return, which follows
    // at once. (Not QThread::finished: that is emitted after run(), where the
    // ordering with the deletion is visible to no thread checker.)
    connect(thread, SIGNAL(downloadFileFlushed()), thread, SLOT(deleteLater()));
    thread->start(QThread::InheritPriority);
}

// Comes after every transfer, complete or failed, so the batch always goes on.
void MainWindow::DownloadFileFinished()
{
    ui->progressBarDownLoad->hide();
    ui->pushButtonDownloadFile->setEnabled(true);
    if (downloadCursor >= downloadNames.size()) {
        ui->lineEditDownloadLabel->clear();
        ui->lineEditDownloadProgress->clear();
        downloadNames.clear();
        downloadCursor = 0;
    } else {
        const QString next = downloadNames.at(downloadCursor);
        ++downloadCursor;
        DownloadFile(next);
    }
    QThread::usleep(FilePauseUs);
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
}
