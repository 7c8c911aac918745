#include "MaintenanceController.h"

#include "BrowseController.h"
#include "CameraClient.h"
#include "CardQuestion.h"
#include "CardTable.h"
#include "CardWords.h"
#include "MainWindow.h"
#include "ManifestSafety.h"
#include "StatusReporter.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTableWidget>
#include <QTableWidgetItem>

namespace {
using CardTable::NameColumn;
using CardTable::SizeColumn;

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
                                             const QStringList& folders, QWidget* owner)
    : QObject(owner), ui(form), status(reporter), cameraClient(camera), browse(reading),
      copyFolders(folders), window(owner)
{
    connect(browse, &BrowseController::readEnded, this, &MaintenanceController::freshReadingEnded);
    connect(cameraClient, &CameraClient::deleted, this, &MaintenanceController::fileDeleted);
    connect(cameraClient, &CameraClient::notDeleted, this, &MaintenanceController::fileNotDeleted);
    connect(cameraClient, &CameraClient::deleteEnded, this, &MaintenanceController::deleteEnded);
    connect(cameraClient, &CameraClient::cardWideDone, this, &MaintenanceController::cardWideDone);
}

MaintenanceController::~MaintenanceController() = default;

std::unique_ptr<CopySafety> MaintenanceController::copySafety() const
{
    return std::make_unique<ManifestSafety>(copyFolders);
}

QList<CopySafety::Recording> MaintenanceController::recordingsOf(const QList<int>& rows) const
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    QList<CopySafety::Recording> recordings;
    for (const int row : rows) {
        const QTableWidgetItem* name = table->item(row, NameColumn);
        const QTableWidgetItem* size = table->item(row, SizeColumn);
        if (name == nullptr) {
            continue;
        }
        CopySafety::Recording recording;
        recording.name = name->text();
        // A size the camera did not give stays -1: never safe.
        const QVariant bytes = size != nullptr ? size->data(CardTable::SizeRole) : QVariant();
        if (bytes.isValid()) {
            recording.size = bytes.toLongLong();
        }
        // No date: never safe by name and size alone.
        const QTableWidgetItem* date = table->item(row, CardTable::DateColumn);
        if (date != nullptr) {
            recording.recorded = date->data(CardTable::RecordedRole).toDateTime();
        }
        recordings << recording;
    }
    return recordings;
}

bool MaintenanceController::askFirst(const QString& title, const QString& question)
{
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No,
                    window);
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
            return MainWindow::tr("No recording selected: select the rows to delete first.");
        });
        return;
    }
    const QString question = CardQuestion::deleteFiles(recordingsOf(rows), *copySafety());
    if (!askFirst(MainWindow::tr("Delete File"), question)) {
        return;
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
            return MainWindow::tr("Deleting recording %1 of %2…").arg(index + 1).arg(total);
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
    tell(window, QMessageBox::Warning, MainWindow::tr("Delete File"), outcome());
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
        format ? MainWindow::tr("Format Card") : MainWindow::tr("Delete All Files");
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
    const QList<CopySafety::Recording> card = recordingsOf(rows);
    const std::unique_ptr<CopySafety> safety = copySafety();
    const QString question = format ? CardQuestion::format(card, browse->unlisted(), *safety)
                                    : CardQuestion::deleteAll(card, browse->unlisted(), *safety);
    if (!askFirst(title, question)) {
        endJob();
        return;
    }
    if (format) {
        status->show([] { return MainWindow::tr("Formatting the card…"); });
        cameraClient->format();
    } else {
        status->show([] { return MainWindow::tr("Deleting all files on the card…"); });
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
        tell(window, QMessageBox::Information, MainWindow::tr("Message"), done());
        return;
    }
    const StatusReporter::Text failed = [format, fault] {
        return CardWords::cardWideOutcome(format, fault);
    };
    status->show(failed, true);
    tell(window, QMessageBox::Warning,
         format ? MainWindow::tr("Format Card") : MainWindow::tr("Delete All Files"), failed());
}
