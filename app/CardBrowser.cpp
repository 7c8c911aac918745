#include "MainWindow.h"

#include "CameraCgi.h"
#include "CardFileName.h"
#include "CardRequestThread.h"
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

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr int MaxValueLength = MainWindow::ValueBufferBytes - 1;

// Tags of the browse's first two requests; an information request's tag is its row.
constexpr int CountRequestTag = -1;
constexpr int ListRequestTag = -2;

constexpr int NameColumn = 0;
constexpr int DateColumn = 1;
constexpr int SizeColumn = 2;
constexpr int DurationColumn = 3;
// The Size cell's data role that holds the size in bytes.
constexpr int SizeRole = MainWindow::SizeRole;

constexpr qint64 BytesPerKB = 1024;
constexpr qint64 BytesPerMB = 1048576;
constexpr int DecimalRadix = 10;
// The Date text: 4+2+2 digits, two spaces, 2+2+2 digits and the separators.
constexpr int DateTextBytes = 32;
// Offsets of year, month, day, hour, minute and second in a "create" value.
constexpr int DatePartCount = 6;
constexpr int DateOffsets[DatePartCount] = {0, 4, 6, 8, 10, 12};

const char CountLeft[] = "=\"";
const char CountRight[] = "\";";
const char NameLeft[] = "PELAG/";
const char NameRight[] = ";";
const char CreateLeft[] = "create=\"";
const char SizeLeft[] = "size=\"";
const char TimeLeft[] = "time=\"";
const char ValueRight[] = "\";";
const char CellColour[] = "gray";

// The name of the list entry at scan: the text after the next "PELAG/" up
// to the ";" after it, at any length; empty when either is missing.
QByteArray listedName(const char* scan)
{
    const char* left = std::strstr(scan, NameLeft);
    if (left == nullptr) {
        return QByteArray();
    }
    const char* begin = left + std::strlen(NameLeft);
    const char* end = std::strstr(begin, NameRight);
    if (end == nullptr) {
        return QByteArray();
    }
    return QByteArray(begin, int(end - begin));
}

QTableWidgetItem* grayItem(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setData(Qt::ForegroundRole, QColor(CellColour));
    item->setTextAlignment(int(alignment));
    return item;
}

// What the status bar says once a browse has listed the card: how many
// recordings, and whether the camera listed or described fewer than it counts.
std::function<QString()> browseOutcome(int rows, int count, int infoFailures)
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
        return text;
    };
}

} // namespace

// Copies the text between the first leftSplit in string and the next
// rightSplit after it into strBuf (ValueBufferBytes long), ended by a zero, and
// returns its length. A text longer than ValueBufferBytes - 1 characters is
// not cut to fit: strBuf receives the empty text, and the whole length comes
// back so the caller can tell. A missing delimiter returns 0 and leaves strBuf
// as it was.
int MainWindow::findSubString(const char* string, char* strBuf, const char* leftSplit,
                              const char* rightSplit)
{
    const char* left = std::strstr(string, leftSplit);
    if (left == nullptr) {
        return 0;
    }
    const char* begin = left + std::strlen(leftSplit);
    const char* end = std::strstr(begin, rightSplit);
    if (end == nullptr) {
        return 0;
    }
    const int length = int(end - begin);
    if (length > MaxValueLength) {
        strBuf[0] = '\0';
    } else {
        std::memcpy(strBuf, begin, size_t(length));
        strBuf[length] = '\0';
    }
    return length;
}

void MainWindow::ParseFileInfo(const char* fileinfo, int Index)
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    // Each key's value starts empty, so a missing key shows nothing rather
    // than what the previous key left in the buffer.
    char value[ValueBufferBytes];
    const auto take = [&](const char* key) {
        value[0] = '\0';
        const int length = findSubString(fileinfo, value, key, ValueRight);
        if (length > MaxValueLength) {
            qDebug() << "camera file information value too long:" << key << length;
        }
    };

    // Date: YYYYMMDDhhmmss becomes "YYYY-MM-DD  hh:mm:ss"; a shorter value
    // shows the digits it has and nothing from past its end.
    take(CreateLeft);
    const int createLength = int(std::strlen(value));
    const char* part[DatePartCount];
    for (int i = 0; i < DatePartCount; ++i) {
        part[i] = value + qMin(DateOffsets[i], createLength);
    }
    char date[DateTextBytes];
    std::snprintf(date, sizeof date, "%.4s-%.2s-%.2s  %.2s:%.2s:%.2s", part[0], part[1], part[2],
                  part[3], part[4], part[5]);
    table->setItem(Index, DateColumn, grayItem(QString::fromUtf8(date), Qt::AlignCenter));

    // Size: 64-bit, so recordings of 2 GiB and more read right.
    take(SizeLeft);
    const qint64 size = std::strtoll(value, nullptr, DecimalRadix);
    QString sizeText;
    if (size >= BytesPerMB) {
        sizeText = QString("%1%2").arg(QString::number(size / BytesPerMB), QStringLiteral("MB"));
    } else {
        // Zero kilobytes (and a negative size) give no digits: "KB" alone.
        char kilobytes[ValueBufferBytes] = {};
        itoa(int(size / BytesPerKB), kilobytes, DecimalRadix);
        sizeText = QString("%1%2").arg(QString::fromUtf8(kilobytes), QStringLiteral("KB"));
    }
    QTableWidgetItem* sizeItem = grayItem(sizeText, Qt::AlignRight | Qt::AlignVCenter);
    // The exact size, for telling whether the download folder holds the file.
    if (value[0] != '\0') {
        sizeItem->setData(SizeRole, size);
    }
    table->setItem(Index, SizeColumn, sizeItem);

    // Duration: the value as received, in seconds.
    take(TimeLeft);
    table->setItem(Index, DurationColumn,
                   grayItem(QString("%1%2").arg(QString::fromUtf8(value), QStringLiteral("s")),
                            Qt::AlignCenter));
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
    connect(requests, SIGNAL(replied(int, bool, int, QByteArray)), this,
            SLOT(browseReplied(int, bool, int, QByteArray)));
    requests->get(CountRequestTag, getFileCountUrl);
    requests->start();
}

void MainWindow::browseReplied(int tag, bool ok, int status, QByteArray body)
{
    auto* requests = qobject_cast<CardRequestThread*>(sender());
    if (requests == nullptr) {
        return;
    }
    const char* reply = body.constData();
    const CgiReply::Kind kind = CgiReply::kind(ok, status);

    if (tag == CountRequestTag || tag == ListRequestTag) {
        // A failed count or list request leaves the table as it was, and
        // says so: an unchanged or empty table must not pass for the card.
        if (kind != CgiReply::Answer) {
            RequestFault fault;
            fault.kind =
                kind == CgiReply::NoAnswer ? RequestFault::NoAnswer : RequestFault::ErrorStatus;
            fault.status = status;
            endBrowse(requests,
                      [fault] { return tr("The card was not read: %1.").arg(faultText(fault)); });
            return;
        }
    }

    if (tag == CountRequestTag) {
        // A missing count counts 0.
        char countText[ValueBufferBytes] = {};
        if (findSubString(reply, countText, CountLeft, CountRight) > MaxValueLength) {
            qDebug() << "camera file count too long";
        }
        // Read as atoi reads it, but without overflow.
        browseCount =
            int(qBound<long>(INT_MIN, std::strtol(countText, nullptr, DecimalRadix), INT_MAX));
        browseCardCount = browseCount;
        requests->get(ListRequestTag, CameraCgi::complete(getFileListUrl, QByteArray(countText)));
        return;
    }

    if (tag == ListRequestTag) {
        const int rows = fillNameRows(reply);
        cardListed = true;
        // Information for the listed names only, in row order.
        browseCount = qMin(browseCount, rows);
        if (browseCount <= 0) {
            endBrowse(requests, browseOutcome(rows, browseCardCount, 0));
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
                                          browseInfoFailures));
    }
}

// Empties the table and adds a row per listed name; the number of rows.
int MainWindow::fillNameRows(const char* reply)
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    table->setRowCount(0);

    // The list: entries "...PELAG/<name>;", over at a CR after an entry.
    fileNames.clear();
    const char* scan = reply;
    int rows = 0;
    while (*scan != '\r' && *scan != '\0') {
        const QByteArray name = listedName(scan);
        if (name.isEmpty()) {
            qDebug() << "card list entry without a name";
        } else if (name.size() > CardFileName::MaxLength) {
            // Refused whole: cut down, it could name another file.
            qDebug() << "card file name refused: longer than" << CardFileName::MaxLength
                     << "bytes:" << name.size();
        } else if (!CardFileName::isSafe(name)) {
            // Kept out of the table, so no such name reaches a path or a request.
            qDebug() << "card file name refused:" << name;
        } else if (rows == CardFileCapacity) {
            qDebug() << "card lists more than" << CardFileCapacity
                     << "files; the rest are not shown";
            break;
        } else {
            fileNames.append(name);
            table->insertRow(rows);
            table->setItem(rows, NameColumn, new QTableWidgetItem(QString::fromUtf8(name)));
            ++rows;
        }
        const char* semicolon = std::strchr(scan, ';');
        if (semicolon == nullptr) {
            break;
        }
        scan = semicolon + 1;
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
// of them runs, every other card button does. The button of the running job
// stays enabled (a click on it is ignored), so that the keyboard focus stays
// where the user left it.
void MainWindow::updateCardButtons()
{
    const bool idle = cardJob == CardJob::None;
    const bool maintaining = !idle && cardJob != CardJob::Browse;
    ui->pushButtonEnterTFcard->setEnabled(!maintaining);
    ui->pushButtonDownloadFile->setEnabled(!maintaining && downloadNames.isEmpty());
    ui->pushButtonDeleteFile->setEnabled(idle || cardJob == CardJob::DeleteFiles);
    ui->pushButtonDeleteAllFiles->setEnabled(idle || cardJob == CardJob::DeleteAll);
    ui->pushButtonFormatCard->setEnabled(idle || cardJob == CardJob::Format);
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
