#pragma once

#include "CopyFolders.h"
#include "CopySafety.h"
#include "SafetyWorker.h"

#include <QList>
#include <QPointer>

#include <functional>

class QTableWidget;
class QTableWidgetItem;
class SafetySnapshot;

// The table's mark of how safe each recording is, on its Name cell: an icon
// (safe, downloaded but not verified in every folder, none when not
// downloaded) and the tooltip, which holds the whole name, the state and the
// reason of a failed download. The folders are read on a worker's thread
// (SafetyWorker): the marks come when its look does.
class SafeMarks
{
public:
    // folders: where the copies go, as set.
    SafeMarks(QTableWidget* table, const CopyFolders& folders);
    ~SafeMarks();
    SafeMarks(const SafeMarks&) = delete;
    SafeMarks& operator=(const SafeMarks&) = delete;

    // The folders of the next refresh.
    void setFolders(const CopyFolders& copyFolders) { folders = copyFolders; }
    // Asks for a fresh look at the folders (whether the backup is there, and
    // their manifests) for every row; the rows are marked when it comes.
    void refresh();
    // Marks the rows that the snapshot has looked at; the others stay.
    void show(const SafetySnapshot& snapshot);
    // Told how each look found the folders (the folder display follows it).
    void onFound(std::function<void(const CopyFolders&)> listener) { found = std::move(listener); }
    // The tooltips again, in the language now in force.
    void retranslate();

    // The Name cell's tooltip from what the cell holds.
    static QString tipOf(const QTableWidgetItem* name);

private:
    QTableWidget* table;
    CopyFolders folders;
    std::function<void(const CopyFolders&)> found;
    // A child of the table, where the window's tests find it.
    QPointer<SafetyWorker> worker;
};
