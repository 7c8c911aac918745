/*
 * Shows the card's recordings as a padded table or, with --json, as an array in the document.
 * cardReady() prints the table itself, while the array is made inside end(), when the base class
 * builds the document and calls insertFields(). Both forms walk reading.listing.names by index, so
 * names, cells and described must stay in step.
 */
#include "ListCommand.h"

#include "OffloadJson.h"
#include "OffloadWords.h"
#include "TerminalText.h"

#include <QJsonArray>

namespace {
// Between the list table's columns.
const char ColumnGap[] = "  ";
} // namespace

QString ListCommand::operandsError() const
{
    return line.operands().isEmpty() ? QString()
                                     : OffloadWords::unexpectedArgument(line.operands().first());
}

void ListCommand::cardReady()
{
    sayUnreadableManifests();
    if (!output.json()) {
        printList();
    }
    // Listing is the whole task, so the status is 0 even when some recordings are not downloaded.
    end(ExitStatus::AllStored);
}

void ListCommand::printList()
{
    QVector<QStringList> rows;
    rows << OffloadWords::listHeads();
    for (int i = 0; i < reading.listing.names.size(); ++i) {
        const CardReply::FileInfoCells& info = reading.cells.at(i);
        // A recording that is not described keeps its row, with its date, size and duration cells
        // empty.
        rows << QStringList{nameAt(i), reading.described.at(i) ? info.date : QString(),
                            reading.described.at(i) ? info.size : QString(),
                            reading.described.at(i) ? info.duration : QString(),
                            downloaded(i) ? OffloadWords::yes() : OffloadWords::no()};
    }
    // By the terminal's columns: a Chinese head takes two per character.
    QVector<int> widths(rows.first().size(), 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            widths[c] = qMax(widths.at(c), TerminalText::columns(row.at(c)));
        }
    }
    for (const QStringList& row : rows) {
        QString text;
        for (int c = 0; c < row.size(); ++c) {
            // The last column is left unpadded, so no line ends in filler spaces.
            text += c + 1 < row.size() ? TerminalText::padded(row.at(c), widths.at(c)) + ColumnGap
                                       : row.at(c);
        }
        output.out(text);
    }
}

void ListCommand::insertFields(QJsonObject& document)
{
    QJsonArray recordings;
    // With no card read, the array is still written, but empty.
    if (cardWasRead) {
        for (int i = 0; i < reading.listing.names.size(); ++i) {
            recordings.append(OffloadJson::recording(nameAt(i), reading.cells.at(i),
                                                     reading.described.at(i), downloaded(i),
                                                     *safety, settings.copyFolders));
        }
    }
    document.insert("recordings", recordings);
}
