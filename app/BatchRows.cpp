/*
 * Links the files of a batch to their rows in the table. take() reads the recordings and changes
 * nothing; begin() then adopts the cells, mark() colours a row as its outcome comes in, and
 * selectLeft() selects what was not stored. Files and cells run in parallel, so a file's index in
 * the batch finds its cell, and persistent indexes keep that link while rows move.
 */
#include "BatchRows.h"

#include "CardTable.h"
#include "DownloadOutcome.h"
#include "SafeMarks.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QTableWidget>
#include <QTableWidgetItem>

using CardTable::NameColumn;

namespace {
const char FailedColour[] = "red";
} // namespace

BatchRows::BatchRows(QTableWidget* fileTable) : table(fileTable) {}

BatchRows::Taken BatchRows::take(const QList<int>& rows) const
{
    Taken taken;
    QSet<QString> names;
    for (const int selected : rows) {
        const QTableWidgetItem* cell = table->item(selected, NameColumn);
        // Each recording once: two transfers of one name would share its part file.
        if (cell == nullptr || names.contains(cell->text())) {
            continue;
        }
        names.insert(cell->text());
        BatchFile file;
        file.name = cell->text();
        const int row = cell->row();
        const QTableWidgetItem* sizeCell = table->item(row, CardTable::SizeColumn);
        const QVariant size =
            sizeCell != nullptr ? sizeCell->data(CardTable::SizeRole) : QVariant();
        // -1 stands for a size the table does not know, which keeps it apart from a real size of
        // 0.
        file.size = size.isValid() ? size.toLongLong() : -1;
        const QTableWidgetItem* dateCell = table->item(row, CardTable::DateColumn);
        if (dateCell != nullptr) {
            file.recorded = dateCell->data(CardTable::RecordedRole).toDateTime();
        }
        taken.files << file;
        // Added together with the file above, and skipped together with it, so both lists keep the
        // same positions. The index follows its row when rows above are removed and turns invalid
        // when its own row goes.
        taken.cells << QPersistentModelIndex(table->model()->index(row, NameColumn));
    }
    return taken;
}

void BatchRows::mark(const BatchOutcome& item)
{
    // An outcome outside the adopted cells, or one whose row is gone, is dropped; selectLeft() can
    // find a new row for the latter.
    if (item.index < 0 || item.index >= cells.size() || !cells.at(item.index).isValid()) {
        return;
    }
    QTableWidgetItem* cell = table->item(cells.at(item.index).row(), NameColumn);
    // The cell may have been given another recording's name since the click, and that one must not
    // take this outcome.
    if (cell == nullptr || cell->text() != item.name) {
        return;
    }
    // A result that is neither failed nor stored, such as a cancelled file, leaves the row's
    // colour and reason as they were.
    if (item.result == DownloadOutcome::Failed) {
        cell->setData(Qt::ForegroundRole, QColor(FailedColour));
        cell->setData(CardTable::FailReasonRole, item.reason);
        cell->setData(CardTable::FailDetailRole, item.detail);
        cell->setData(CardTable::FailOtherDetailRole, item.otherDetail);
        // Set after the roles, because tipOf() gets nothing but the cell to work from.
        cell->setToolTip(SafeMarks::tipOf(cell));
    } else if (DownloadOutcome::isStored(item.result)) {
        // An invalid QVariant removes the override, so the text returns to the table's default
        // colour, and retranslate() no longer counts the row as failed.
        cell->setData(Qt::ForegroundRole, QVariant());
        cell->setData(CardTable::FailReasonRole, QVariant());
        cell->setData(CardTable::FailDetailRole, QVariant());
        cell->setData(CardTable::FailOtherDetailRole, QVariant());
        cell->setToolTip(SafeMarks::tipOf(cell));
    }
}

// The failed files, the cancelled one and the ones never started stay
// selected; a batch that stored everything leaves the selection as it was,
// for the Delete File that follows.
void BatchRows::selectLeft(const QVector<BatchOutcome>& outcomes)
{
    QList<int> left;
    for (int i = 0; i < outcomes.size(); ++i) {
        if (!outcomes.at(i).stored()) {
            // Positions are kept rather than names, since the same position also serves for the
            // cells below.
            left << i;
        }
    }
    if (left.isEmpty()) {
        return;
    }
    // Names are mapped to rows in one pass, which saves a table scan per file; where a name occurs
    // twice, the first row wins.
    QHash<QString, int> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* cell = table->item(row, NameColumn);
        if (cell != nullptr && !rows.contains(cell->text())) {
            rows.insert(cell->text(), row);
        }
    }
    table->clearSelection();
    for (const int i : left) {
        const int row = rows.value(outcomes.at(i).name, -1);
        // The recording is no longer listed, so there is nothing to select.
        if (row < 0) {
            continue;
        }
        // A browse during the batch made the rows anew: mark the new one.
        if (!cells.at(i).isValid()) {
            // The new index has to be stored before mark() is called, which looks the row up
            // through cells and would return at once on the invalid one.
            cells[i] = QPersistentModelIndex(table->model()->index(row, NameColumn));
            mark(outcomes.at(i));
        }
        // Select adds to the selection, so the rows of earlier turns stay; Rows extends it from
        // the Name cell to the whole row.
        table->selectionModel()->select(table->model()->index(row, NameColumn),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void BatchRows::retranslate()
{
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* cell = table->item(row, NameColumn);
        // A valid reason is what tells a failed row; the others keep their tooltips.
        if (cell == nullptr || !cell->data(CardTable::FailReasonRole).isValid()) {
            continue;
        }
        cell->setToolTip(SafeMarks::tipOf(cell));
    }
}
