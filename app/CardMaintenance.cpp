#include "MainWindow.h"

#include "BrowseController.h"
#include "DownloadController.h"
#include "LinkController.h"
#include "MaintenanceController.h"

// The card maintenance slots; the work is the MaintenanceController's.

bool MainWindow::linkedForCardAction()
{
    if (!link->linked()) {
        showStatus([] { return tr("Not linked to the vehicle: click Link Device first."); });
        return false;
    }
    return true;
}

// Nothing on the card changes under a running download batch, a browse or
// another maintenance job.
bool MainWindow::cardMayChange()
{
    return !download->running() && !browse->running() && !maintenance->running() &&
           linkedForCardAction();
}

void MainWindow::on_pushButtonDeleteFile_clicked()
{
    if (cardMayChange()) {
        maintenance->deleteSelected(browse->selection());
    }
}

void MainWindow::DeleteFile(QString fileName)
{
    maintenance->deleteFile(fileName);
}

void MainWindow::on_pushButtonDeleteAllFiles_clicked()
{
    if (cardMayChange()) {
        maintenance->deleteAll();
    }
}

void MainWindow::on_pushButtonFormatCard_clicked()
{
    if (cardMayChange()) {
        maintenance->format();
    }
}
