#include "MainWindow.h"

#include "CameraCgi.h"
#include "CardFileName.h"
#include "CardReply.h"
#include "CardRequestThread.h"
#include "CardTable.h"
#include "CgiReply.h"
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

bool anyName(const QList<CardReply::ListEntry>& entries)
{
    for (const CardReply::ListEntry& entry : entries) {
        if (entry.length > 0) {
            return true;
        }
    }
    return false;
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
    QTableWidget* table = ui->tableWidgetFileInfo;
    const CardReply::FileInfoCells cells = CardReply::fileInfoCells(fileinfo);
    table->setItem(Index, DateColumn, grayItem(cells.date, Qt::AlignCenter));
    QTableWidgetItem* size = grayItem(cells.size, Qt::AlignRight | Qt::AlignVCenter);
    // The exact size, for telling whether the download folder holds the file
    // (the download and the delete's question).
    if (cells.bytes >= 0) {
        size->setData(CardTable::SizeRole, cells.bytes);
    }
    table->setItem(Index, SizeColumn, size);
    table->setItem(Index, DurationColumn, grayItem(cells.duration, Qt::AlignCenter));
    // The download gives the stored file this date.
    QTableWidgetItem* date = table->item(Index, DateColumn);
    if (date != nullptr) {
        date->setData(CardTable::RecordedRole, cells.recorded);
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
    if (cardJob != CardJob::None) {
        return; // a browse is running (maintenance disables the button)
    }
    cardJob = CardJob::Browse;
    updateCardButtons();
    showStatus([] { return tr("Reading the card…"); });
    browseInfoFailures = 0;
    browseCardCount = 0;
    auto* requests = new CardRequestThread(this);
    connect(requests, &CardRequestThread::replied, this, &MainWindow::browseReplied);
    requests->get(CountRequestTag, getFileCountUrl);
    requests->start();
}

void MainWindow::browseReplied(int tag, bool ok, int status, QByteArray body, bool timedOut)
{
    Q_UNUSED(timedOut);
    auto* requests = qobject_cast<CardRequestThread*>(sender());
    if (requests == nullptr) {
        return;
    }
    const char* reply = body.constData();
    const CgiReply::Kind kind = CgiReply::kind(ok, status);

    if (tag == CountRequestTag || tag == ListRequestTag) {
        // A failed count or list request leaves the table as it was, and
        // says so: an unchanged or empty table must not pass for the card.
        // So does a reply that is no count (no count value in it) or no list
        // (no name, and not the empty list's CR), such as "Error".
        RequestFault fault;
        fault.kind =
            kind == CgiReply::NoAnswer ? RequestFault::NoAnswer : RequestFault::ErrorStatus;
        fault.status = status;
        const CardReply::Count count = CardReply::count(reply);
        const QList<CardReply::ListEntry> entries = CardReply::listEntries(reply);
        const bool understood =
            tag == CountRequestTag ? !count.text.isEmpty() : reply[0] == '\r' || anyName(entries);
        if (kind == CgiReply::Answer && !understood) {
            fault.kind = RequestFault::UnexpectedAnswer;
            fault.answer = CgiReply::quoted(body);
        }
        if (kind != CgiReply::Answer || !understood) {
            endBrowse(requests,
                      [fault] { return tr("The card was not read: %1.").arg(faultText(fault)); });
            return;
        }
        if (tag == CountRequestTag) {
            browseCount = count.value;
            browseCardCount = browseCount;
            requests->get(ListRequestTag, CameraCgi::complete(getFileListUrl, count.text));
            return;
        }
        const int rows = fillNameRows(entries);
        cardListed = true;
        // Information for the listed names only, in row order.
        browseCount = qMin(browseCount, rows);
        if (browseCount <= 0) {
            endBrowse(requests, browseOutcome(rows, browseCardCount, 0, browseUnlisted));
            return;
        }
        for (int row = 0; row < browseCount; ++row) {
            requests->get(row, CameraCgi::complete(getFileInfoUrl, fileNames.at(row)));
        }
        return;
    }

    // The information of row tag; a failed request leaves the name alone.
    fileInfoIndex = tag;
    if (kind == CgiReply::Answer) {
        ParseFileInfo(reply, fileInfoIndex);
    } else {
        ++browseInfoFailures;
    }
    if (fileInfoIndex + 1 >= browseCount) {
        endBrowse(requests, browseOutcome(ui->tableWidgetFileInfo->rowCount(), browseCardCount,
                                          browseInfoFailures, browseUnlisted));
    }
}

// Empties the table and adds a row per listed name; the number of rows.
int MainWindow::fillNameRows(const QList<CardReply::ListEntry>& entries)
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    table->setRowCount(0);

    // The list: entries "...PELAG/<name>;", over at a CR after an entry.
    fileNames.clear();
    browseUnlisted = 0;
    int rows = 0;
    for (const CardReply::ListEntry& entry : entries) {
        if (entry.length == 0) {
            qDebug() << "card list entry without a name";
        } else if (entry.length > CardFileName::MaxLength) {
            // Refused whole: cut down, it could name another file.
            qDebug() << "card file name refused: longer than" << CardFileName::MaxLength
                     << "bytes:" << entry.length;
        } else if (!CardFileName::isSafe(entry.name)) {
            // Kept out of the table, so no such name reaches a path or a request.
            qDebug() << "card file name refused:" << entry.name;
        } else if (!CardFileName::isFaithfulText(entry.name)) {
            // Shown, it would stand for other names too (every invalid byte
            // becomes U+FFFD), and a request made from the shown text would
            // reach another recording. Counted, so the card's questions do
            // not take it for downloaded.
            qDebug() << "card file name refused: not UTF-8 text:" << entry.name.toHex();
            ++browseUnlisted;
        } else if (rows == CardFileCapacity) {
            qDebug() << "card lists more than" << CardFileCapacity
                     << "files; the rest are not shown";
            break;
        } else {
            fileNames.append(entry.name);
            table->insertRow(rows);
            table->setItem(rows, NameColumn, new QTableWidgetItem(QString::fromUtf8(entry.name)));
            ++rows;
        }
    }
    return rows;
}

void MainWindow::endBrowse(CardRequestThread* requests, const StatusText& outcome)
{
    // Idle now: its destructor ends the thread at once.
    delete requests;
    cardJob = CardJob::None;
    updateCardButtons();
    showStatus(outcome);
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
    ui->pushButtonDownloadFile->setEnabled(!maintaining && !downloadRunning);
    ui->pushButtonDeleteFile->setEnabled((idle || cardJob == CardJob::DeleteFiles) &&
                                         !downloadRunning);
    ui->pushButtonDeleteAllFiles->setEnabled((idle || cardJob == CardJob::DeleteAll) &&
                                             !downloadRunning);
    ui->pushButtonFormatCard->setEnabled((idle || cardJob == CardJob::Format) && !downloadRunning);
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
