/*
 * Turns table rows back into recordings: the name comes from the cell's text, size and date from
 * the data roles on their items. The whole-table form lists every row index and hands over to the
 * other.
 */
#include "CardTable.h"

#include <QTableWidget>

QList<CopySafety::Recording> CardTable::recordingsOf(const QTableWidget* table,
                                                     const QList<int>& rows)
{
    QList<CopySafety::Recording> recordings;
    for (const int row : rows) {
        const QTableWidgetItem* name = table->item(row, NameColumn);
        // Rows without a name item are skipped, so the result can be shorter than rows and its
        // positions need not match.
        if (name == nullptr) {
            continue;
        }
        CopySafety::Recording recording;
        recording.name = name->text();
        const QTableWidgetItem* size = table->item(row, SizeColumn);
        const QVariant bytes = size != nullptr ? size->data(SizeRole) : QVariant();
        // toLongLong() would turn an invalid value into 0, a size the camera never gave.
        if (bytes.isValid()) {
            recording.size = bytes.toLongLong();
        }
        const QTableWidgetItem* date = table->item(row, DateColumn);
        if (date != nullptr) {
            recording.recorded = date->data(RecordedRole).toDateTime();
        }
        recordings << recording;
    }
    return recordings;
}

QList<CopySafety::Recording> CardTable::recordingsOf(const QTableWidget* table)
{
    QList<int> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        rows << row;
    }
    return recordingsOf(table, rows);
}
