#include "MainWindow.h"

#include "CameraCgi.h"
#include "CardFileName.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QThread>

#include <cstring>

namespace {
constexpr int NameColumn = 0;
// Pause of the GUI thread after each delete request.
constexpr unsigned long DeletePauseUs = 200;
// The whole body of the camera's answer to delete-all and format.
const char SuccessReply[] = "Success\r\n";

// The camera's reply text ends at its first zero byte.
bool isSuccessReply(const std::string& body)
{
    return std::strcmp(body.c_str(), SuccessReply) == 0;
}
} // namespace

void MainWindow::on_pushButtonDeleteFile_clicked()
{
    // Nothing on the card changes under a running download batch.
    if (!linkedFlag || downloadRunning) {
        return;
    }
    GetSelectedFiles();
    // Highest row first, so removing a row never moves one still to delete.
    const int count = selectedCount;
    for (int i = 0; i < count; ++i) {
        const QTableWidgetItem* item =
            ui->tableWidgetFileInfo->item(selectedRows[selectedCursor], NameColumn);
        DeleteFile(item != nullptr ? item->text() : QString());
    }
    // A failed last request must not leave the button dead for good.
    ui->pushButtonDeleteFile->setEnabled(true);
}

void MainWindow::DeleteFile(QString fileName)
{
    ui->pushButtonDeleteFile->setEnabled(false);
    const QByteArray name = fileName.toUtf8();
    bool deleted = false;
    if (!CardFileName::isSafe(name)) {
        qDebug() << "card file name refused:" << name;
    } else {
        deleted = CameraCgi::get(httpClient, httpRequest, httpResponse, httpBody,
                                 CameraCgi::complete(deleteFileUrl, name));
    }
    if (deleted) {
        ui->pushButtonDeleteFile->setEnabled(true);
        if (selectedCursor < selectedCount) {
            ui->tableWidgetFileInfo->removeRow(selectedRows[selectedCursor]);
        }
    }
    ++selectedCursor;
    QThread::usleep(DeletePauseUs);
}

void MainWindow::on_pushButtonDeleteAllFiles_clicked()
{
    // Nothing on the card changes under a running download batch.
    if (!linkedFlag || downloadRunning) {
        return;
    }
    if (!CameraCgi::get(httpClient, httpRequest, httpResponse, httpBody, deleteAllFilesUrl)) {
        return;
    }
    if (isSuccessReply(httpBody)) {
        QMessageBox::information(this, QString::fromUtf8("单击消息"),
                                 QString::fromUtf8("已删除卡内所有文件"));
    }
    ui->tableWidgetFileInfo->setRowCount(0);
}

void MainWindow::on_pushButtonFormatCard_clicked()
{
    // Nothing on the card changes under a running download batch.
    if (!linkedFlag || downloadRunning) {
        return;
    }
    if (!CameraCgi::get(httpClient, httpRequest, httpResponse, httpBody, formatCardUrl)) {
        return;
    }
    if (isSuccessReply(httpBody)) {
        QMessageBox::information(this, QString::fromUtf8("单击消息"),
                                 QString::fromUtf8("格式化卡成功"));
    }
    ui->tableWidgetFileInfo->setRowCount(0);
}
