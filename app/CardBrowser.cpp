#include "MainWindow.h"

#include "CameraCgi.h"
#include "CardFileName.h"
#include "CardReply.h"
#include "CardRequestThread.h"
#include "CardTable.h"
#include "ui_MainWindow.h"

#include <QByteArray>
#include <QCheckBox>
#include <QColor>
#include <QDebug>
#include <QList>
#include <QPushButton>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTableWidgetSelectionRange>

#include <cstring>

namespace {

static_assert(MainWindow::ValueBufferBytes == CardReply::ValueBufferBytes,
              "the window's value buffers are those of the reply parsing");

// Tags of the browse's first two requests; an information request's tag is its row.
constexpr int CountRequestTag = -1;
constexpr int ListRequestTag = -2;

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

} // namespace

int MainWindow::findSubString(const char* string, char* strBuf, const char* leftSplit,
                              const char* rightSplit)
{
    return CardReply::findSubString(string, strBuf, leftSplit, rightSplit);
}

void MainWindow::ParseFileInfo(const char* fileinfo, int Index)
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    const CardReply::FileInfoCells cells = CardReply::fileInfoCells(fileinfo);
    table->setItem(Index, DateColumn, grayItem(cells.date, Qt::AlignCenter));
    table->setItem(Index, SizeColumn, grayItem(cells.size, Qt::AlignRight));
    table->setItem(Index, DurationColumn, grayItem(cells.duration, Qt::AlignCenter));
    // The download compares with the size and gives the stored file the date.
    QTableWidgetItem* name = table->item(Index, NameColumn);
    if (name != nullptr) {
        name->setData(CardTable::SizeRole,
                      cells.exactSize >= 0 ? QVariant(cells.exactSize) : QVariant());
        name->setData(CardTable::RecordedRole, cells.recorded);
    }
}

// The browse runs its requests on a CardRequestThread: count, then list,
// then the information of each listed row in row order, one after another.
// The window stays live meanwhile and the rows fill in as their information
// arrives. Until the last reply the three operations that change the card
// (delete, delete all, format) are disabled, so the rows cannot move under
// the replies still to come, and a further click on Browse is ignored; the
// download, the selection and the language stay as they are. The browse
// button itself stays enabled: disabling it would move the keyboard focus to
// the next button, where the next key press would start something else.
void MainWindow::on_pushButtonEnterTFcard_clicked()
{
    if (findChild<CardRequestThread*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
        return; // a browse is running
    }
    auto* requests = new CardRequestThread(this);
    updateCardButtons();
    connect(requests, SIGNAL(replied(int, bool, QByteArray)), this,
            SLOT(browseReplied(int, bool, QByteArray)));
    requests->get(CountRequestTag, getFileCountUrl);
    requests->start();
}

void MainWindow::browseReplied(int tag, bool ok, QByteArray body)
{
    auto* requests = qobject_cast<CardRequestThread*>(sender());
    if (requests == nullptr) {
        return;
    }
    const char* reply = body.constData();

    if (tag == CountRequestTag) {
        // A failed count or list request leaves the table as it was.
        if (!ok) {
            endBrowse(requests);
            return;
        }
        // A missing count counts 0.
        const CardReply::Count count = CardReply::count(reply);
        browseCount = count.value;
        requests->get(ListRequestTag, CameraCgi::complete(getFileListUrl, count.text));
        return;
    }

    if (tag == ListRequestTag) {
        if (!ok) {
            endBrowse(requests);
            return;
        }
        const int rows = fillNameRows(reply);
        // Information for the listed names only, in row order.
        browseCount = qMin(browseCount, rows);
        if (browseCount <= 0) {
            endBrowse(requests);
            return;
        }
        for (int row = 0; row < browseCount; ++row) {
            requests->get(row, CameraCgi::complete(getFileInfoUrl, QByteArray(fileNames[row])));
        }
        return;
    }

    // The information of row tag; a failed request leaves the name alone.
    fileInfoIndex = tag;
    if (ok) {
        ParseFileInfo(reply, fileInfoIndex);
    }
    if (fileInfoIndex + 1 >= browseCount) {
        endBrowse(requests);
    }
}

// Empties the table and adds a row per listed name; the number of rows.
int MainWindow::fillNameRows(const char* reply)
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    table->setRowCount(0);

    // The list: entries "...PELAG/<name>;", over at a CR after an entry.
    int rows = 0;
    for (const CardReply::ListEntry& entry : CardReply::listEntries(reply)) {
        if (entry.length == 0) {
            qDebug() << "card list entry without a name";
        } else if (entry.length > CardFileName::MaxLength) {
            // Refused whole: cut down, it could name another file.
            qDebug() << "card file name refused: longer than" << CardFileName::MaxLength
                     << "bytes:" << entry.length;
        } else if (!CardFileName::isSafe(entry.name)) {
            // Kept out of the table, so no such name reaches a path or a request.
            qDebug() << "card file name refused:" << entry.name;
        } else if (rows == CardFileCapacity) {
            qDebug() << "card lists more than" << CardFileCapacity
                     << "files; the rest are not shown";
            break;
        } else {
            std::memcpy(fileNames[rows], entry.name.constData(), size_t(entry.length) + 1);
            table->insertRow(rows);
            table->setItem(rows, NameColumn, new QTableWidgetItem(QString::fromUtf8(entry.name)));
            ++rows;
        }
    }
    return rows;
}

void MainWindow::endBrowse(CardRequestThread* requests)
{
    // Idle now: its destructor ends the thread at once.
    delete requests;
    updateCardButtons();
}

void MainWindow::updateCardButtons()
{
    const bool browsing =
        findChild<CardRequestThread*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
    const bool enabled = !browsing && !downloadRunning;
    ui->pushButtonDeleteFile->setEnabled(enabled);
    ui->pushButtonDeleteAllFiles->setEnabled(enabled);
    ui->pushButtonFormatCard->setEnabled(enabled);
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
