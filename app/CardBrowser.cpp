#include "MainWindow.h"

#include "BrowseController.h"
#include "CardReply.h"
#include "DownloadController.h"
#include "MaintenanceController.h"
#include "ui_MainWindow.h"

#include <QPushButton>

static_assert(MainWindow::CardFileCapacity == BrowseController::CardFileCapacity,
              "the window's card tables are the browse's");
static_assert(MainWindow::ValueBufferBytes == CardReply::ValueBufferBytes,
              "the window's value buffers are those of the reply parsing");

// The card browser's slots; the work is the BrowseController's.

int MainWindow::findSubString(const char* string, char* strBuf, const char* leftSplit,
                              const char* rightSplit)
{
    return CardReply::findSubString(string, strBuf, leftSplit, rightSplit);
}

void MainWindow::ParseFileInfo(const char* fileinfo, int Index)
{
    browse->showFileInfo(Index, CardReply::fileInfoCells(fileinfo));
}

void MainWindow::on_pushButtonEnterTFcard_clicked()
{
    // Maintenance disables the button; a click during a browse is ignored.
    if (!maintenance->running()) {
        browse->start();
    }
}

void MainWindow::on_checkBoxSelectAllFiles_stateChanged(int arg1)
{
    Q_UNUSED(arg1);
    browse->selectAllChanged();
}

void MainWindow::syncSelectAll()
{
    browse->syncSelectAll();
}

void MainWindow::GetSelectedFiles()
{
    browse->GetSelectedFiles();
}

// The one place that decides which card buttons are enabled. While a browse
// runs, the operations that change the card wait; while one of them runs,
// every other card button does; while a download batch runs, nothing on the
// card may change under it. The button of the running job stays enabled (a
// click on it is ignored), so that the keyboard focus stays where the user
// left it.
void MainWindow::updateCardButtons()
{
    const MaintenanceController::Job job = maintenance->job();
    const bool maintaining = job != MaintenanceController::Job::None;
    const bool idle = !maintaining && !browse->running();
    const bool downloading = download->running();
    ui->pushButtonEnterTFcard->setEnabled(!maintaining);
    ui->pushButtonDownloadFile->setEnabled(!maintaining && !downloading);
    ui->pushButtonDeleteFile->setEnabled((idle || job == MaintenanceController::Job::DeleteFiles) &&
                                         !downloading);
    ui->pushButtonDeleteAllFiles->setEnabled(
        (idle || job == MaintenanceController::Job::DeleteAll) && !downloading);
    ui->pushButtonFormatCard->setEnabled((idle || job == MaintenanceController::Job::Format) &&
                                         !downloading);
}
