/*
 * Passes the window's download slots on to the DownloadController; only the Download click decides
 * anything itself.
 */
#include "MainWindow.h"

#include "BrowseController.h"
#include "DownloadController.h"

// The download batch's slots; the work is the DownloadController's, which
// takes the engine's reports itself.

void MainWindow::on_pushButtonDownloadFile_clicked()
{
    // The running batch is tested first, because linkedForCardAction() puts a message in the
    // status bar when unlinked.
    if (download->running() || !linkedForCardAction()) {
        return;
    }
    download->start(browse->selection());
}

void MainWindow::DownloadFile(QString fileName)
{
    // The counter and caption come from the engine's progress, not from the name.
    Q_UNUSED(fileName);
    download->showFileStarted();
}

void MainWindow::DownloadFileFinished()
{
    download->transferOver();
}

void MainWindow::updateDownloadFileProgress(qint64 bytesRead, qint64 totalBytes)
{
    download->showFileProgress(bytesRead, totalBytes);
}

void MainWindow::on_pushButtonCancelDownload_clicked()
{
    download->cancel();
}

void MainWindow::showDownloadStatus()
{
    download->showStatus();
}
