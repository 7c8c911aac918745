#include "MainWindow.h"

#include "CameraCgi.h"
#include "CardFileName.h"
#include "CardRequestThread.h"
#include "CardTable.h"
#include "CgiReply.h"
#include "DownloadFolder.h"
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
// Tags of the card-wide requests; a delete request's tag is its index in
// the run's names.
constexpr int DeleteAllTag = -1;
constexpr int FormatTag = -2;
// Names a message about failed deletes lists before it counts the rest.
constexpr int ListedFailures = 5;

// Whether a request did its work, and if not, why. A delete counts by its
// request alone: a complete reply with a 2xx status, whatever its body says.
// Delete all and format also need the camera's exact success reply.
bool succeeded(bool ok, int status, const QByteArray& body, bool needsSuccessText,
               RequestFault& fault)
{
    switch (CgiReply::kind(ok, status)) {
    case CgiReply::NoAnswer:
        fault.kind = RequestFault::NoAnswer;
        return false;
    case CgiReply::ErrorStatus:
        fault.kind = RequestFault::ErrorStatus;
        fault.status = status;
        return false;
    case CgiReply::Answer:
        break;
    }
    if (!needsSuccessText || CgiReply::isSuccess(body)) {
        return true;
    }
    fault.kind = RequestFault::UnexpectedAnswer;
    fault.answer = CgiReply::quoted(body);
    return false;
}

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

// The second sentence of a card-wide question: how many of the recordings
// the table lists are not downloaded yet.
QString cardSentence(bool listed, int count, int pending)
{
    if (!listed) {
        return MainWindow::tr("Its recordings are not known: the card has not been browsed.");
    }
    if (count == 0) {
        return MainWindow::tr("The last browse listed no recordings on it.");
    }
    if (count == 1) {
        return pending == 0 ? MainWindow::tr("Its one recording is downloaded already.")
                            : MainWindow::tr("Its one recording is not downloaded yet.");
    }
    if (pending == 0) {
        return MainWindow::tr("All of its %1 recordings are downloaded already.").arg(count);
    }
    if (pending == 1) {
        return MainWindow::tr("1 of its %1 recordings is not downloaded yet.").arg(count);
    }
    return MainWindow::tr("%1 of its %2 recordings are not downloaded yet.")
        .arg(pending)
        .arg(count);
}

// The second sentence of the Delete File question.
QString selectionSentence(int count, int pending)
{
    if (count == 1) {
        return pending == 0 ? MainWindow::tr("It is downloaded already.")
                            : MainWindow::tr("It is not downloaded yet.");
    }
    if (pending == 0) {
        return MainWindow::tr("All of them are downloaded already.");
    }
    if (pending == 1) {
        return MainWindow::tr("1 of them is not downloaded yet.");
    }
    return MainWindow::tr("%1 of them are not downloaded yet.").arg(pending);
}
} // namespace

QString MainWindow::faultText(const RequestFault& fault)
{
    switch (fault.kind) {
    case RequestFault::NoAnswer:
        break;
    case RequestFault::ErrorStatus:
        return tr("the camera answered with HTTP status %1").arg(fault.status);
    case RequestFault::UnexpectedAnswer:
        return fault.answer.isEmpty() ? tr("the camera sent an empty answer")
                                      : tr("the camera answered \"%1\"").arg(fault.answer);
    case RequestFault::NotSent:
        return tr("not sent, the camera had stopped answering");
    case RequestFault::RefusedName:
        return tr("a name the program does not send");
    }
    return tr("the camera did not answer");
}

bool MainWindow::linkedForCardAction()
{
    if (!linkedFlag) {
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
            !DownloadFolder::holds(name->text(), bytes.toLongLong())) {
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

// The card's requests run on a CardRequestThread, as the browse's do, so a
// slow or silent camera never holds the window; the other card buttons wait
// until the last reply.
CardRequestThread* MainWindow::startCardJob(CardJob job)
{
    cardJob = job;
    updateCardButtons();
    auto* requests = new CardRequestThread(this);
    connect(requests, &CardRequestThread::replied, this, &MainWindow::maintenanceReplied);
    return requests;
}

void MainWindow::endCardJob(CardRequestThread* requests)
{
    // Idle now: its destructor ends the thread at once.
    delete requests;
    cardJob = CardJob::None;
    updateCardButtons();
}

void MainWindow::on_pushButtonDeleteFile_clicked()
{
    // Nothing on the card changes under a running download batch.
    if (downloadRunning || cardJob != CardJob::None || !linkedForCardAction()) {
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
    const int count = names.size();
    const QString first = count == 1 ? tr("Delete the selected recording?")
                                     : tr("Delete the %1 selected recordings?").arg(count);
    const QString question = tr("%1 %2").arg(first, selectionSentence(count, notDownloaded(rows)));
    if (!askFirst(tr("Delete File"), question)) {
        return;
    }
    deleteNames = names;
    deleteCursor = 0;
    deleteFailures.clear();
    CardRequestThread* requests = startCardJob(CardJob::DeleteFiles);
    requests->start();
    deleteNextFile(requests);
}

void MainWindow::deleteNextFile(CardRequestThread* requests)
{
    if (deleteCursor >= deleteNames.size()) {
        endDeleteFiles(requests);
        return;
    }
    const int index = deleteCursor;
    const int total = deleteNames.size();
    showStatus(
        [index, total] { return tr("Deleting recording %1 of %2…").arg(index + 1).arg(total); });
    DeleteFile(deleteNames.at(index));
}

// Asks the camera to delete one file of the running delete; its reply
// removes the row.
void MainWindow::DeleteFile(QString fileName)
{
    auto* requests = findChild<CardRequestThread*>(QString(), Qt::FindDirectChildrenOnly);
    if (requests == nullptr || cardJob != CardJob::DeleteFiles) {
        return;
    }
    const QByteArray name = fileName.toUtf8();
    if (!CardFileName::isSafe(name)) {
        qDebug() << "card file name refused:" << name;
        RequestFault refused;
        refused.kind = RequestFault::RefusedName;
        deleteFailures << qMakePair(fileName, refused);
        ++deleteCursor;
        deleteNextFile(requests);
        return;
    }
    requests->get(deleteCursor, CameraCgi::complete(deleteFileUrl, name));
}

void MainWindow::maintenanceReplied(int tag, bool ok, int status, QByteArray body, bool timedOut)
{
    auto* requests = qobject_cast<CardRequestThread*>(sender());
    if (requests == nullptr) {
        return;
    }
    if (cardJob == CardJob::DeleteAll || cardJob == CardJob::Format) {
        cardWideReplied(requests, ok, status, body);
        return;
    }
    if (cardJob != CardJob::DeleteFiles || tag != deleteCursor) {
        return;
    }
    const QString name = deleteNames.at(deleteCursor);
    RequestFault fault;
    if (succeeded(ok, status, body, false, fault)) {
        const int row = rowOf(ui->tableWidgetFileInfo, name);
        if (row >= 0) {
            ui->tableWidgetFileInfo->removeRow(row);
        }
    } else {
        deleteFailures << qMakePair(name, fault);
        // A refused, reset or cut connection, or an error status, concerns
        // this file: the run goes on. A camera that said nothing for the whole
        // time limit would make each of the rest wait as long for nothing:
        // they are not sent.
        if (fault.kind == RequestFault::NoAnswer && timedOut) {
            RequestFault notSent;
            notSent.kind = RequestFault::NotSent;
            for (int i = deleteCursor + 1; i < deleteNames.size(); ++i) {
                deleteFailures << qMakePair(deleteNames.at(i), notSent);
            }
            deleteCursor = deleteNames.size();
            endDeleteFiles(requests);
            return;
        }
    }
    ++deleteCursor;
    deleteNextFile(requests);
}

void MainWindow::endDeleteFiles(CardRequestThread* requests)
{
    const int total = deleteNames.size();
    const QList<QPair<QString, RequestFault>> failures = deleteFailures;
    deleteNames.clear();
    deleteFailures.clear();
    endCardJob(requests);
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
    showStatus(outcome);
    tell(this, QMessageBox::Warning, tr("Delete File"), outcome());
}

void MainWindow::on_pushButtonDeleteAllFiles_clicked()
{
    // Nothing on the card changes under a running download batch.
    if (downloadRunning || cardJob != CardJob::None || !linkedForCardAction()) {
        return;
    }
    QList<int> rows;
    for (int row = 0; row < ui->tableWidgetFileInfo->rowCount(); ++row) {
        rows << row;
    }
    const QString question =
        tr("%1 %2").arg(tr("Delete all files on the card?"),
                        cardSentence(cardListed, rows.size() + browseUnlisted,
                                     notDownloaded(rows) + browseUnlisted));
    if (!askFirst(tr("Delete All Files"), question)) {
        return;
    }
    CardRequestThread* requests = startCardJob(CardJob::DeleteAll);
    showStatus([] { return tr("Deleting all files on the card…"); });
    requests->get(DeleteAllTag, deleteAllFilesUrl, CardWideReplyWaitMs);
    requests->start();
}

void MainWindow::on_pushButtonFormatCard_clicked()
{
    // Nothing on the card changes under a running download batch.
    if (downloadRunning || cardJob != CardJob::None || !linkedForCardAction()) {
        return;
    }
    QList<int> rows;
    for (int row = 0; row < ui->tableWidgetFileInfo->rowCount(); ++row) {
        rows << row;
    }
    const QString question = tr("%1 %2").arg(
        tr("Format the card?"), cardSentence(cardListed, rows.size() + browseUnlisted,
                                     notDownloaded(rows) + browseUnlisted));
    if (!askFirst(tr("Format Card"), question)) {
        return;
    }
    CardRequestThread* requests = startCardJob(CardJob::Format);
    showStatus([] { return tr("Formatting the card…"); });
    requests->get(FormatTag, formatCardUrl, CardWideReplyWaitMs);
    requests->start();
}

// The answer to delete all or format. Only the success reply empties the
// table: anything else leaves it showing what the card still holds.
void MainWindow::cardWideReplied(CardRequestThread* requests, bool ok, int status,
                                 const QByteArray& body)
{
    const bool format = cardJob == CardJob::Format;
    endCardJob(requests);
    RequestFault fault;
    if (succeeded(ok, status, body, true, fault)) {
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
    showStatus(failed);
    tell(this, QMessageBox::Warning, format ? tr("Format Card") : tr("Delete All Files"), failed());
}
