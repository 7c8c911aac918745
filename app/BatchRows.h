#pragma once

#include "BatchFile.h"
#include "BatchOutcome.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QVector>

class QTableWidget;

// The batch's rows in the file table: the recordings read from the rows
// clicked, each file's row marked red with its reason when it fails (cleared
// when it is stored), and at the end the files not stored selected again.
class BatchRows
{
public:
    explicit BatchRows(QTableWidget* table);

    // The rows' recordings and their Name cells, in the rows' order.
    struct Taken
    {
        QVector<BatchFile> files;
        QVector<QPersistentModelIndex> cells;
    };
    // The recordings of rows, highest first as given; each name once.
    Taken take(const QList<int>& rows) const;
    // The batch of taken has started: its outcomes mark those rows.
    void begin(const Taken& taken) { cells = taken.cells; }
    // Marks a file's row red with the reason as its tooltip, or clears it.
    void mark(const BatchOutcome& item);
    // Selects exactly the rows of the files not stored, when there are any,
    // so the next click on Download File fetches them.
    void selectLeft(const QVector<BatchOutcome>& outcomes);
    // The tooltips of the failed rows, in the language now in force.
    void retranslate();

private:
    QTableWidget* table;
    // The table cell of each file's name at the click; invalid once the row is gone.
    QVector<QPersistentModelIndex> cells;
};
