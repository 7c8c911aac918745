#include "MaintenanceController.h"

#include "BrowseController.h"
#include "CameraClient.h"
#include "CardCensus.h"
#include "CardQuestion.h"
#include "CardTable.h"
#include "CardWords.h"
#include "FolderWords.h"
#include "SafetySnapshot.h"
#include "SafetyWorker.h"
#include "StatusReporter.h"
#include "WindowWords.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTableWidget>
#include <QTableWidgetItem>

namespace {
using CardTable::NameColumn;
using CardTable::SizeColumn;

// The folders' note under a question when the backup gets no copy.
const char AlertColour[] = "red";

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

MaintenanceController::MaintenanceController(Ui_MainWindow* form, StatusReporter* reporter,
                                             CameraClient* camera, BrowseController* reading,
                                             const CopyFolders& folders, QWidget* owner)
    : QObject(owner), ui(form), status(reporter), cameraClient(camera), browse(reading),
      copyFolders(folders), window(owner)
{
    connect(browse, &BrowseController::readEnded, this, &MaintenanceController::freshReadingEnded);
    connect(cameraClient, &CameraClient::deleted, this, &MaintenanceController::fileDeleted);
    connect(cameraClient, &CameraClient::notDeleted, this, &MaintenanceController::fileNotDeleted);
    connect(cameraClient, &CameraClient::deleteEnded, this, &MaintenanceController::deleteEnded);
    connect(cameraClient, &CameraClient::cardWideDone, this, &MaintenanceController::cardWideDone);
    worker = new SafetyWorker(this);
    connect(worker, &SafetyWorker::answered, this, &MaintenanceController::lookAnswered);
}

MaintenanceController::~MaintenanceController() = default;

// Never a question from an older look: the folders are read after the click.
void MaintenanceController::lookFirst(const QList<CopySafety::Recording>& recordings)
{
    asked = recordings;
    lookTicket = worker->look(copyFolders, recordings);
}

void MaintenanceController::lookAnswered(quint64 ticket, const SafetySnapshot& snapshot)
{
    if (ticket != lookTicket || currentJob == Job::None) {
        return;
    }
    lookTicket = 0;
    emit looked(snapshot);
    if (currentJob == Job::DeleteFiles) {
        askDeleteFiles(snapshot);
    } else {
        askCardWide(snapshot);
    }
}

QList<CopySafety::Recording> MaintenanceController::recordingsOf(const QList<int>& rows) const
{
    return CardTable::recordingsOf(ui->tableWidgetFileInfo, rows);
}

bool MaintenanceController::askFirst(const QString& title, const QString& question,
                                     const CopyFolders& found)
{
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No,
                    window);
    const QString note = FolderWords::note(found);
    if (!note.isEmpty()) {
        // Red when the backup gets no copy; a folder's name is text, never markup.
        box.setInformativeText(FolderWords::alert(found)
                                   ? QStringLiteral("<span style=\"color:%1\">%2</span>")
                                         .arg(QLatin1String(AlertColour), note.toHtmlEscaped())
                                   : QStringLiteral("<span>%1</span>").arg(note.toHtmlEscaped()));
    }
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// The card's requests run on the camera client's request thread, as the
// browse's do, so a slow or silent camera never holds the window; the other
// card buttons wait until the last reply.
void MaintenanceController::startJob(Job next)
{
    currentJob = next;
    emit runningChanged(true);
}

void MaintenanceController::endJob()
{
    currentJob = Job::None;
    emit runningChanged(false);
}

void MaintenanceController::deleteSelected(const QList<int>& selected)
{
    // Highest row first. The names are taken now: the rows are found by
    // name when their replies come, whatever the selection does meanwhile.
    QList<int> rows;
    QStringList names;
    for (const int row : selected) {
        const QTableWidgetItem* item = ui->tableWidgetFileInfo->item(row, NameColumn);
        if (item != nullptr) {
            rows << row;
            names << item->text();
        }
    }
    if (names.isEmpty()) {
        status->show([] {
            return WindowWords::tr("No recording selected: select the rows to delete first.");
        });
        return;
    }
    // The job holds the buttons while the folders are looked at.
    startJob(Job::DeleteFiles);
    lookFirst(recordingsOf(rows));
}

void MaintenanceController::askDeleteFiles(const SafetySnapshot& snapshot)
{
    const QString question = CardQuestion::deleteFiles(asked, snapshot);
    if (!askFirst(WindowWords::tr("Delete File"), question, snapshot.found())) {
        endJob();
        return;
    }
    QStringList names;
    for (const CopySafety::Recording& recording : asked) {
        names << recording.name;
    }
    startDeleteFiles(names);
}

void MaintenanceController::startDeleteFiles(const QStringList& names)
{
    deleteNames = names;
    deleteCursor = 0;
    deleteFailures.clear();
    startJob(Job::DeleteFiles);
    showDeleteProgress();
    QList<QByteArray> bytes;
    for (const QString& name : names) {
        bytes << name.toUtf8();
    }
    cameraClient->deleteFiles(bytes);
}

void MaintenanceController::showDeleteProgress()
{
    const int index = deleteCursor;
    const int total = deleteNames.size();
    if (index < total) {
        status->show([index, total] {
            return WindowWords::tr("Deleting recording %1 of %2…").arg(index + 1).arg(total);
        });
    }
}

// Asks the camera to delete one file; its reply removes the row.
void MaintenanceController::deleteFile(const QString& name)
{
    if (currentJob == Job::None) {
        startDeleteFiles({name});
    }
}

void MaintenanceController::fileDeleted(int index)
{
    if (currentJob != Job::DeleteFiles || index < 0 || index >= deleteNames.size()) {
        return;
    }
    const int row = rowOf(ui->tableWidgetFileInfo, deleteNames.at(index));
    if (row >= 0) {
        ui->tableWidgetFileInfo->removeRow(row);
    }
    deleteCursor = index + 1;
    showDeleteProgress();
}

void MaintenanceController::fileNotDeleted(int index, const CameraFault& fault)
{
    if (currentJob != Job::DeleteFiles || index < 0 || index >= deleteNames.size()) {
        return;
    }
    deleteFailures << qMakePair(deleteNames.at(index), fault);
    deleteCursor = index + 1;
    showDeleteProgress();
}

void MaintenanceController::deleteEnded()
{
    if (currentJob == Job::DeleteFiles) {
        endDeleteFiles();
    }
}

void MaintenanceController::endDeleteFiles()
{
    const int total = deleteNames.size();
    const QList<QPair<QString, CameraFault>> failures = deleteFailures;
    deleteNames.clear();
    deleteFailures.clear();
    endJob();
    if (failures.isEmpty()) {
        status->show([total] { return CardWords::deleteOutcome(total, {}, {}); });
        return;
    }
    QStringList names;
    QList<CameraFault> faults;
    for (const QPair<QString, CameraFault>& failure : failures) {
        names << failure.first;
        faults << failure.second;
    }
    const StatusReporter::Text outcome = [total, names, faults] {
        return CardWords::deleteOutcome(total, names, faults);
    };
    status->show(outcome, true);
    tell(window, QMessageBox::Warning, WindowWords::tr("Delete File"), outcome());
}

void MaintenanceController::deleteAll()
{
    readFirst(Job::DeleteAll);
}

void MaintenanceController::format()
{
    readFirst(Job::Format);
}

// The question counts what the card holds now, not what the last browse saw:
// a recording made since then is on the card too. The reading is the
// browse's, so the table shows it; the job holds the other card buttons
// meanwhile.
void MaintenanceController::readFirst(Job next)
{
    startJob(next);
    readingFirst = true;
    browse->start();
}

// A reading that failed sends nothing: the card's contents are not known.
void MaintenanceController::freshReadingEnded(const CameraFault& fault)
{
    if (!readingFirst) {
        return;
    }
    readingFirst = false;
    const bool format = currentJob == Job::Format;
    const QString title =
        format ? WindowWords::tr("Format Card") : WindowWords::tr("Delete All Files");
    if (!fault.ok()) {
        endJob();
        const StatusReporter::Text failed = [format, fault] {
            return CardWords::cardWideOutcome(format, fault);
        };
        status->show(failed, true);
        tell(window, QMessageBox::Warning, title, failed());
        return;
    }
    QList<int> rows;
    for (int row = 0; row < ui->tableWidgetFileInfo->rowCount(); ++row) {
        rows << row;
    }
    askedListing = browse->listing();
    lookFirst(recordingsOf(rows));
}

void MaintenanceController::askCardWide(const SafetySnapshot& snapshot)
{
    const bool format = currentJob == Job::Format;
    const QString title =
        format ? WindowWords::tr("Format Card") : WindowWords::tr("Delete All Files");
    // The whole card: the rows, and what the camera counts or lists beyond them.
    const CardCensus card(askedListing, asked, snapshot);
    const QString question =
        format ? CardQuestion::format(card, snapshot) : CardQuestion::deleteAll(card, snapshot);
    if (!askFirst(title, question, snapshot.found())) {
        endJob();
        return;
    }
    if (format) {
        status->show([] { return WindowWords::tr("Formatting the card…"); });
        cameraClient->format();
    } else {
        status->show([] { return WindowWords::tr("Deleting all files on the card…"); });
        cameraClient->deleteAll();
    }
}

// The answer to delete all or format. Only the success reply empties the
// table: anything else leaves it showing what the card still holds.
void MaintenanceController::cardWideDone(const CameraFault& fault)
{
    if (currentJob != Job::DeleteAll && currentJob != Job::Format) {
        return;
    }
    const bool format = currentJob == Job::Format;
    endJob();
    if (fault.ok()) {
        // Emptied before the box, which must not show the gone rows behind it.
        emit cardEmptied();
        const StatusReporter::Text done = [format] {
            return CardWords::cardWideOutcome(format, CameraFault());
        };
        status->show(done);
        tell(window, QMessageBox::Information, WindowWords::tr("Message"), done());
        return;
    }
    const StatusReporter::Text failed = [format, fault] {
        return CardWords::cardWideOutcome(format, fault);
    };
    status->show(failed, true);
    tell(window, QMessageBox::Warning,
         format ? WindowWords::tr("Format Card") : WindowWords::tr("Delete All Files"), failed());
}
