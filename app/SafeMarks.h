#pragma once

#include "CopyFolders.h"
#include "CopySafety.h"
#include "SafetyWorker.h"

#include <QList>
#include <QPointer>

#include <functional>

class QFileSystemWatcher;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class SafetySnapshot;

// The table's mark of how safe each recording is, on its Name cell: an icon
// (safe, downloaded but not verified in every folder, none when not
// downloaded) and the tooltip, which holds the whole name, the state and the
// reason of a failed download. The folders are read on a worker's thread
// (SafetyWorker): the marks come when its look does. The folders the copies
// are in, and their manifests' folders, are watched: a copy removed, renamed
// or added there, or a generation written, asks for a fresh look, so a mark
// follows what happens to its copies outside the program too.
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
    // their manifests) for every row; the rows are marked when it comes. The
    // look's ticket (SafetyWorker::look).
    quint64 refresh();
    // Marks the rows that the snapshot has looked at; the others stay.
    void show(const SafetySnapshot& snapshot);
    // Told how each look found the folders (the folder display follows it).
    void onFound(std::function<void(const CopyFolders&)> listener) { found = std::move(listener); }
    // Told of each of its own looks once the rows are marked by it.
    void onLooked(std::function<void(quint64, const SafetySnapshot&)> listener)
    {
        looked = std::move(listener);
    }
    // The tooltips again, in the language now in force.
    void retranslate();

    // The Name cell's tooltip from what the cell holds.
    static QString tipOf(const QTableWidgetItem* name);

    // How long a change in a watched folder waits for the changes that come
    // with it (a copy's rename, a generation's files) before the look.
    static constexpr int SettleMs = 100;

private:
    // Watches the folders the look found there, and their ascmhl/.
    void watch(const SafetySnapshot& snapshot);

    QTableWidget* table;
    CopyFolders folders;
    std::function<void(const CopyFolders&)> found;
    std::function<void(quint64, const SafetySnapshot&)> looked;
    // Children of the table, where the window's tests find them.
    QPointer<SafetyWorker> worker;
    // It reads nothing: the kernel tells it of a change, and the look that
    // follows runs on the worker's thread.
    QPointer<QFileSystemWatcher> watcher;
    QPointer<QTimer> settle;
};
