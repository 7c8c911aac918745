#include "MainWindow.h"

#include "CardReply.h"
#include "CardTable.h"
#include "DownloadController.h"
#include "ui_MainWindow.h"

#include <QByteArray>
#include <QCheckBox>
#include <QColor>
#include <QDebug>
#include <QList>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTableWidgetSelectionRange>

#include <cstring>
#include <functional>

namespace {

static_assert(MainWindow::ValueBufferBytes == CardReply::ValueBufferBytes,
              "the window's value buffers are those of the reply parsing");
static_assert(MainWindow::CardFileCapacity == CameraClient::ListCapacity,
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
// and how many names were left out because they are not text.
std::function<QString()> browseOutcome(int rows, int count, int infoFailures, int unlisted)
{
    return [=] {
        QString text;
        if (rows < count) {
            text = MainWindow::tr("Listed %1 of the %2 recordings the camera counts.")
                       .arg(rows)
                       .arg(count);
        } else if (rows == 0) {
            text = MainWindow::tr("The card holds no recordings.");
        } else if (rows == 1) {
            text = MainWindow::tr("1 recording on the card.");
        } else {
            text = MainWindow::tr("%1 recordings on the card.").arg(rows);
        }
        // Sentences join as the language writes them.
        if (infoFailures == 1) {
            text = MainWindow::tr("%1 %2").arg(
                text, MainWindow::tr("The camera gave no details for 1 recording."));
        } else if (infoFailures > 1) {
            text = MainWindow::tr("%1 %2").arg(
                text,
                MainWindow::tr("The camera gave no details for %1 recordings.").arg(infoFailures));
        }
        // clang-format off: one literal each, as the translation table finds them
        if (unlisted == 1) {
            const QString one =
                MainWindow::tr("1 recording is not listed: its name is not valid UTF-8 text.");
            text = MainWindow::tr("%1 %2").arg(text, one);
        } else if (unlisted > 1) {
            const QString many = MainWindow::tr(
                "%1 recordings are not listed: their names are not valid UTF-8 text.");
            text = MainWindow::tr("%1 %2").arg(text, many.arg(unlisted));
        }
        // clang-format on
        return text;
    };
}

} // namespace

int MainWindow::findSubString(const char* string, char* strBuf, const char* leftSplit,
                              const char* rightSplit)
{
    return CardReply::findSubString(string, strBuf, leftSplit, rightSplit);
}

void MainWindow::ParseFileInfo(const char* fileinfo, int Index)
{
    showFileInfo(Index, CardReply::fileInfoCells(fileinfo));
}

void MainWindow::showFileInfo(int row, const CardReply::FileInfoCells& cells)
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
void MainWindow::on_pushButtonEnterTFcard_clicked()
{
    if (cardJob != CardJob::None) {
        return; // a browse is running (maintenance disables the button)
    }
    cardJob = CardJob::Browse;
    updateCardButtons();
    showStatus([] { return tr("Reading the card…"); });
    browseInfoFailures = 0;
    browseCardCount = 0;
    cameraClient->readCard();
}

// The names are known: the table shows them, its old rows gone.
void MainWindow::browseListed(const CameraClient::Listing& listing)
{
    if (cardJob != CardJob::Browse) {
        return;
    }
    browseCardCount = listing.counted;
    browseUnlisted = listing.notText;
    fillNameRows(listing.names);
    cardListed = true;
}

// The information of row index; a failed request leaves the name alone.
void MainWindow::browseInfoRead(int index, const CardReply::FileInfoCells& cells)
{
    if (cardJob == CardJob::Browse) {
        fileInfoIndex = index;
        showFileInfo(fileInfoIndex, cells);
    }
}

void MainWindow::browseInfoFailed(int index, const CameraFault& fault)
{
    Q_UNUSED(index);
    Q_UNUSED(fault);
    if (cardJob == CardJob::Browse) {
        ++browseInfoFailures;
    }
}

// A failed count or list request leaves the table as it was, and says so: an
// unchanged or empty table must not pass for the card. So does a reply that
// is no count or no list, such as "Error".
void MainWindow::browseEnded(const CameraFault& fault)
{
    if (cardJob != CardJob::Browse) {
        return;
    }
    if (!fault.ok()) {
        endBrowse([fault] { return tr("The card was not read: %1.").arg(faultText(fault)); }, true);
        return;
    }
    endBrowse(browseOutcome(ui->tableWidgetFileInfo->rowCount(), browseCardCount,
                            browseInfoFailures, browseUnlisted),
              false);
}

// Empties the table and adds a row per name; the number of rows.
int MainWindow::fillNameRows(const QList<QByteArray>& names)
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    table->setRowCount(0);
    fileNames.clear();
    int rows = 0;
    for (const QByteArray& name : names) {
        fileNames.append(name);
        table->insertRow(rows);
        table->setItem(rows, NameColumn, new QTableWidgetItem(QString::fromUtf8(name)));
        ++rows;
    }
    return rows;
}

void MainWindow::endBrowse(const StatusText& outcome, bool failed)
{
    cardJob = CardJob::None;
    updateCardButtons();
    showStatus(outcome, failed);
}

// While a browse runs, the operations that change the card wait; while one
// of them runs, every other card button does; while a download batch runs,
// nothing on the card may change under it. The button of the running job
// stays enabled (a click on it is ignored), so that the keyboard focus stays
// where the user left it.
void MainWindow::updateCardButtons()
{
    const bool idle = cardJob == CardJob::None;
    const bool maintaining = !idle && cardJob != CardJob::Browse;
    ui->pushButtonEnterTFcard->setEnabled(!maintaining);
    ui->pushButtonDownloadFile->setEnabled(!maintaining && !download->running());
    ui->pushButtonDeleteFile->setEnabled((idle || cardJob == CardJob::DeleteFiles) &&
                                         !download->running());
    ui->pushButtonDeleteAllFiles->setEnabled((idle || cardJob == CardJob::DeleteAll) &&
                                             !download->running());
    ui->pushButtonFormatCard->setEnabled((idle || cardJob == CardJob::Format) &&
                                         !download->running());
}

void MainWindow::GetSelectedFiles()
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

// Follows the box's own state, not the argument.
void MainWindow::on_checkBoxSelectAllFiles_stateChanged(int arg1)
{
    Q_UNUSED(arg1);
    if (ui->checkBoxSelectAllFiles->checkState() == Qt::Checked) {
        ui->tableWidgetFileInfo->selectAll();
    } else {
        ui->tableWidgetFileInfo->clearSelection();
    }
}

// After every change of the selection or of the rows: the box is ticked when
// every row is selected (Ctrl+A, a Shift range over the whole table) and
// unticked otherwise. It changes without its own slot running, so a single
// row selected by hand stays selected.
void MainWindow::syncSelectAll()
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    const int rows = table->rowCount();
    const bool all = rows > 0 && table->selectionModel()->selectedRows().size() == rows;
    if (ui->checkBoxSelectAllFiles->isChecked() != all) {
        const QSignalBlocker blocker(ui->checkBoxSelectAllFiles);
        ui->checkBoxSelectAllFiles->setChecked(all);
    }
}
