#include "MainWindow.h"

#include "CardQuestion.h"
#include "CardTable.h"
#include "CgiReply.h"
#include "DownloadController.h"
#include "DownloadFolder.h"
#include "FaultWords.h"
#include "LinkController.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTableWidgetItem>

namespace {
constexpr int NameColumn = 0;
constexpr int SizeColumn = 2;
// Names a message about failed deletes lists before it counts the rest.
constexpr int ListedFailures = 5;

// An information or warning box. Its button, as the question's Yes and No,
// has Qt's own text, which the translation files carry too (context
// "QPlatformTheme"), so it follows the window's language.
void tell(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox(icon, title, text, QMessageBox::Ok, parent).exec();
}

// The row that shows name, searched from the bottom (where a delete run
// starts), or -1.
int rowOf(QTableWidget* table, const QString& name)
{
    for (int row = table->rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem* item = table->item(row, NameColumn);
        if (item != nullptr && item->text() == name) {
            return row;
        }
    }
    return -1;
}

} // namespace

QString MainWindow::faultText(const CameraFault& fault)
{
    return FaultWords::fault(fault);
}

bool MainWindow::linkedForCardAction()
{
    if (!link->linked()) {
        showStatus([] { return tr("Not linked to the vehicle: click Link Device first."); });
        return false;
    }
    return true;
}

int MainWindow::notDownloaded(const QList<int>& rows) const
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    int pending = 0;
    for (const int row : rows) {
        const QTableWidgetItem* name = table->item(row, NameColumn);
        const QTableWidgetItem* size = table->item(row, SizeColumn);
        // A size the camera did not give cannot be matched: not downloaded.
        const QVariant bytes = size != nullptr ? size->data(CardTable::SizeRole) : QVariant();
        if (name == nullptr || !bytes.isValid() ||
            !DownloadFolder::holds(download->folder(), name->text(), bytes.toLongLong())) {
            ++pending;
        }
    }
    return pending;
}

// Yes or No, No being the default and the Escape answer.
bool MainWindow::askFirst(const QString& title, const QString& question)
{
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// The card's requests run on the camera client's request thread, as the
// browse's do, so a slow or silent camera never holds the window; the other
// card buttons wait until the last reply.
void MainWindow::startCardJob(CardJob job)
{
    cardJob = job;
    updateCardButtons();
}

void MainWindow::endCardJob()
{
    cardJob = CardJob::None;
    updateCardButtons();
}

void MainWindow::on_pushButtonDeleteFile_clicked()
{
    // Nothing on the card changes under a running download batch.
    if (download->running() || cardJob != CardJob::None || !linkedForCardAction()) {
        return;
    }
    GetSelectedFiles();
    // Highest row first. The names are taken now: the rows are found by
    // name when their replies come, whatever the selection does meanwhile.
    QList<int> rows;
    QStringList names;
    for (; selectedCursor < selectedCount; ++selectedCursor) {
        const int row = selectedRows[selectedCursor];
        const QTableWidgetItem* item = ui->tableWidgetFileInfo->item(row, NameColumn);
        if (item != nullptr) {
            rows << row;
            names << item->text();
        }
    }
    if (names.isEmpty()) {
        showStatus([] { return tr("No recording selected: select the rows to delete first."); });
        return;
    }
    const QString question = CardQuestion::deleteFiles(names.size(), notDownloaded(rows));
    if (!askFirst(tr("Delete File"), question)) {
        return;
    }
    startDeleteFiles(names);
}

void MainWindow::startDeleteFiles(const QStringList& names)
{
    deleteNames = names;
    deleteCursor = 0;
    deleteFailures.clear();
    startCardJob(CardJob::DeleteFiles);
    showDeleteProgress();
    QList<QByteArray> bytes;
    for (const QString& name : names) {
        bytes << name.toUtf8();
    }
    cameraClient->deleteFiles(bytes);
}

void MainWindow::showDeleteProgress()
{
    const int index = deleteCursor;
    const int total = deleteNames.size();
    if (index < total) {
        showStatus([index, total] {
            return tr("Deleting recording %1 of %2…").arg(index + 1).arg(total);
        });
    }
}

// Asks the camera to delete one file; its reply removes the row.
void MainWindow::DeleteFile(QString fileName)
{
    if (cardJob == CardJob::None) {
        startDeleteFiles({fileName});
    }
}

void MainWindow::fileDeleted(int index)
{
    if (cardJob != CardJob::DeleteFiles || index < 0 || index >= deleteNames.size()) {
        return;
    }
    const int row = rowOf(ui->tableWidgetFileInfo, deleteNames.at(index));
    if (row >= 0) {
        ui->tableWidgetFileInfo->removeRow(row);
    }
    deleteCursor = index + 1;
    showDeleteProgress();
}

void MainWindow::fileNotDeleted(int index, const CameraFault& fault)
{
    if (cardJob != CardJob::DeleteFiles || index < 0 || index >= deleteNames.size()) {
        return;
    }
    deleteFailures << qMakePair(deleteNames.at(index), fault);
    deleteCursor = index + 1;
    showDeleteProgress();
}

void MainWindow::deleteEnded()
{
    if (cardJob == CardJob::DeleteFiles) {
        endDeleteFiles();
    }
}

void MainWindow::endDeleteFiles()
{
    const int total = deleteNames.size();
    const QList<QPair<QString, CameraFault>> failures = deleteFailures;
    deleteNames.clear();
    deleteFailures.clear();
    endCardJob();
    if (failures.isEmpty()) {
        showStatus([total] {
            return total == 1 ? tr("Deleted 1 recording.")
                              : tr("Deleted %1 recordings.").arg(total);
        });
        return;
    }
    const StatusText outcome = [total, failures] {
        if (total == 1) {
            return tr("%1 was not deleted: %2.")
                .arg(failures.first().first, faultText(failures.first().second));
        }
        QStringList listed;
        for (int i = 0; i < failures.size() && i < ListedFailures; ++i) {
            listed << tr("%1 (%2)").arg(failures.at(i).first, faultText(failures.at(i).second));
        }
        QString names = listed.join(tr(", "));
        if (failures.size() > ListedFailures) {
            names = tr("%1 and %2 more").arg(names).arg(failures.size() - ListedFailures);
        }
        return tr("Deleted %1 of %2 recordings. Not deleted: %3.")
            .arg(total - failures.size())
            .arg(total)
            .arg(names);
    };
    showStatus(outcome, true);
    tell(this, QMessageBox::Warning, tr("Delete File"), outcome());
}

void MainWindow::on_pushButtonDeleteAllFiles_clicked()
{
    // Nothing on the card changes under a running download batch.
    if (download->running() || cardJob != CardJob::None || !linkedForCardAction()) {
        return;
    }
    QList<int> rows;
    for (int row = 0; row < ui->tableWidgetFileInfo->rowCount(); ++row) {
        rows << row;
    }
    const QString question = CardQuestion::deleteAll(cardListed, rows.size() + browseUnlisted,
                                                     notDownloaded(rows) + browseUnlisted);
    if (!askFirst(tr("Delete All Files"), question)) {
        return;
    }
    startCardJob(CardJob::DeleteAll);
    showStatus([] { return tr("Deleting all files on the card…"); });
    cameraClient->deleteAll();
}

void MainWindow::on_pushButtonFormatCard_clicked()
{
    // Nothing on the card changes under a running download batch.
    if (download->running() || cardJob != CardJob::None || !linkedForCardAction()) {
        return;
    }
    QList<int> rows;
    for (int row = 0; row < ui->tableWidgetFileInfo->rowCount(); ++row) {
        rows << row;
    }
    const QString question = CardQuestion::format(cardListed, rows.size() + browseUnlisted,
                                                  notDownloaded(rows) + browseUnlisted);
    if (!askFirst(tr("Format Card"), question)) {
        return;
    }
    startCardJob(CardJob::Format);
    showStatus([] { return tr("Formatting the card…"); });
    cameraClient->format();
}

// The answer to delete all or format. Only the success reply empties the
// table: anything else leaves it showing what the card still holds.
void MainWindow::cardWideDone(const CameraFault& fault)
{
    if (cardJob != CardJob::DeleteAll && cardJob != CardJob::Format) {
        return;
    }
    const bool format = cardJob == CardJob::Format;
    endCardJob();
    if (fault.ok()) {
        // Emptied before the box, which must not show the gone rows behind it.
        ui->tableWidgetFileInfo->setRowCount(0);
        fileNames.clear();
        browseUnlisted = 0;
        cardListed = true;
        const StatusText done = [format] {
            return format ? tr("The card has been formatted.")
                          : tr("All files on the card have been deleted.");
        };
        showStatus(done);
        tell(this, QMessageBox::Information, tr("Message"), done());
        return;
    }
    const StatusText failed = [format, fault] {
        return (format ? tr("The card was not formatted: %1.")
                       : tr("The files on the card were not deleted: %1."))
            .arg(faultText(fault));
    };
    showStatus(failed, true);
    tell(this, QMessageBox::Warning, format ? tr("Format Card") : tr("Delete All Files"), failed());
}
