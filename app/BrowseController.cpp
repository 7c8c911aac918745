#include "BrowseController.h"

#include "CameraClient.h"
#include "CardCensus.h"
#include "CardTable.h"
#include "CardWords.h"
#include "StatusReporter.h"
#include "WindowWords.h"
#include "ui_MainWindow.h"

#include <QByteArray>
#include <QCheckBox>
#include <QColor>
#include <QList>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTableWidgetSelectionRange>

#include <cstring>

namespace {

static_assert(BrowseController::CardFileCapacity == CameraClient::ListCapacity,
              "the selection holds every row a listing gives");

using CardTable::DateColumn;
using CardTable::DurationColumn;
using CardTable::NameColumn;
using CardTable::SizeColumn;

const char CellColour[] = "gray";

QTableWidgetItem* grayItem(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setData(Qt::ForegroundRole, QColor(CellColour));
    // The role's int form, which every delegate of Qt 5 and 6 reads.
    item->setData(Qt::TextAlignmentRole, int(alignment));
    return item;
}

// What the status bar says once a browse has listed the card: how many
// recordings, whether the camera listed or described fewer than it counts,
// and how many names were left out because they are not text. (Delete All
// and Format say every reason.)
std::function<QString()> browseOutcome(int rows, int count, int infoFailures,
                                       const CameraClient::Listing& listing)
{
    return [=] {
        QString text;
        if (rows < count) {
            text = WindowWords::tr("Listed %1 of the %2 recordings the camera counts.")
                       .arg(rows)
                       .arg(count);
        } else if (rows == 0) {
            text = WindowWords::tr("The card holds no recordings.");
        } else if (rows == 1) {
            text = WindowWords::tr("1 recording on the card.");
        } else {
            text = WindowWords::tr("%1 recordings on the card.").arg(rows);
        }
        // Sentences join as the language writes them.
        if (infoFailures == 1) {
            text = WindowWords::tr("%1 %2").arg(
                text, WindowWords::tr("The camera gave no details for 1 recording."));
        } else if (infoFailures > 1) {
            text = WindowWords::tr("%1 %2").arg(
                text,
                WindowWords::tr("The camera gave no details for %1 recordings.").arg(infoFailures));
        }
        const QString notText =
            CardWords::unlisted(CardCensus(listing).leftOut(CardCensus::LeftOut::NotText));
        if (!notText.isEmpty()) {
            text = WindowWords::tr("%1 %2").arg(text, notText);
        }
        return text;
    };
}

} // namespace

BrowseController::BrowseController(Ui_MainWindow* form, StatusReporter* reporter,
                                   CameraClient* camera, QObject* parent)
    : QObject(parent), ui(form), status(reporter), cameraClient(camera)
{
    connect(cameraClient, &CameraClient::listed, this, &BrowseController::browseListed);
    connect(cameraClient, &CameraClient::infoRead, this, &BrowseController::browseInfoRead);
    connect(cameraClient, &CameraClient::infoFailed, this, &BrowseController::browseInfoFailed);
    connect(cameraClient, &CameraClient::cardRead, this, &BrowseController::browseEnded);
}

void BrowseController::showFileInfo(int row, const CardReply::FileInfoCells& cells)
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    table->setItem(row, DateColumn, grayItem(cells.date, Qt::AlignCenter));
    QTableWidgetItem* size = grayItem(cells.size, Qt::AlignRight | Qt::AlignVCenter);
    // The exact size, for telling whether the download folder holds the file
    // (the download and the delete's question).
    if (cells.bytes >= 0) {
        size->setData(CardTable::SizeRole, cells.bytes);
    }
    table->setItem(row, SizeColumn, size);
    table->setItem(row, DurationColumn, grayItem(cells.duration, Qt::AlignCenter));
    // The download gives the stored file this date.
    QTableWidgetItem* date = table->item(row, DateColumn);
    if (date != nullptr) {
        date->setData(CardTable::RecordedRole, cells.recorded);
    }
}

// The browse runs its requests through the camera client, on a request
// thread: count, then list, then the information of each listed row in row
// order, one after another. The window stays live meanwhile and the rows fill
// in as their information arrives. Until the last reply the three operations
// that change the card (delete, delete all, format) are disabled, so the rows
// cannot move under the replies still to come, and a further click on Browse
// is ignored; the download, the selection and the language stay as they are.
// The browse button itself stays enabled: disabling it would move the
// keyboard focus to the next button, where the next key press would start
// something else.
void BrowseController::start()
{
    if (isRunning) {
        return;
    }
    isRunning = true;
    emit runningChanged(true);
    status->show([] { return WindowWords::tr("Reading the card…"); });
    browseInfoFailures = 0;
    browseCardCount = 0;
    lastListing = CameraClient::Listing();
    cameraClient->readCard();
}

void BrowseController::browseListed(const CameraClient::Listing& listing)
{
    if (!isRunning) {
        return;
    }
    browseCardCount = listing.counted;
    lastListing = listing;
    fillNameRows(listing.names);
}

void BrowseController::browseInfoRead(int index, const CardReply::FileInfoCells& cells)
{
    if (isRunning) {
        fileInfoIndex = index;
        showFileInfo(fileInfoIndex, cells);
    }
}

void BrowseController::browseInfoFailed(int index, const CameraFault& fault)
{
    Q_UNUSED(index);
    Q_UNUSED(fault);
    if (isRunning) {
        ++browseInfoFailures;
    }
}

void BrowseController::browseEnded(const CameraFault& fault)
{
    if (!isRunning) {
        return;
    }
    if (!fault.ok()) {
        endBrowse([fault] { return CardWords::cardNotRead(fault); }, true);
    } else {
        endBrowse(browseOutcome(ui->tableWidgetFileInfo->rowCount(), browseCardCount,
                                browseInfoFailures, lastListing),
                  false);
    }
    emit readEnded(fault);
}

int BrowseController::fillNameRows(const QList<QByteArray>& names)
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    table->setRowCount(0);
    fileNames.clear();
    int rows = 0;
    for (const QByteArray& name : names) {
        fileNames.append(name);
        table->insertRow(rows);
        // Elided in the middle where the column is narrow: the whole name is
        // its tooltip.
        auto* cell = new QTableWidgetItem(QString::fromUtf8(name));
        cell->setToolTip(cell->text());
        table->setItem(rows, NameColumn, cell);
        ++rows;
    }
    return rows;
}

void BrowseController::endBrowse(const std::function<QString()>& outcome, bool failed)
{
    isRunning = false;
    emit runningChanged(false);
    status->show(outcome, failed);
}

// A delete all or a format went through: the card is empty.
void BrowseController::cardEmptied()
{
    ui->tableWidgetFileInfo->setRowCount(0);
    fileNames.clear();
    lastListing = CameraClient::Listing();
}

QList<int> BrowseController::selection()
{
    GetSelectedFiles();
    QList<int> rows;
    for (; selectedCursor < selectedCount; ++selectedCursor) {
        rows << selectedRows[selectedCursor];
    }
    return rows;
}

void BrowseController::GetSelectedFiles()
{
    selectedCursor = 0;
    selectedCount = 0;
    std::memset(selectedRows, 0, sizeof selectedRows);

    const QList<QTableWidgetSelectionRange> ranges = ui->tableWidgetFileInfo->selectedRanges();
    for (const QTableWidgetSelectionRange& range : ranges) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
            if (selectedCount == CardFileCapacity) {
                return;
            }
            // Insertion into the descending list; the zero entry at
            // selectedCount always qualifies.
            int i = 0;
            while (selectedRows[i] > row) {
                ++i;
            }
            std::memmove(&selectedRows[i + 1], &selectedRows[i],
                         sizeof(int) * size_t(selectedCount - i));
            selectedRows[i] = row;
            ++selectedCount;
        }
    }
}

void BrowseController::selectAllChanged()
{
    if (ui->checkBoxSelectAllFiles->checkState() == Qt::Checked) {
        ui->tableWidgetFileInfo->selectAll();
    } else {
        ui->tableWidgetFileInfo->clearSelection();
    }
}

void BrowseController::syncSelectAll()
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    const int rows = table->rowCount();
    const bool all = rows > 0 && table->selectionModel()->selectedRows().size() == rows;
    if (ui->checkBoxSelectAllFiles->isChecked() != all) {
        const QSignalBlocker blocker(ui->checkBoxSelectAllFiles);
        ui->checkBoxSelectAllFiles->setChecked(all);
    }
}
