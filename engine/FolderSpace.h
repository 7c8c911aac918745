#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The free space of the file system a folder is on, as statvfs gives it to
// a user who is not root; a folder not made yet counts the nearest one above
// it that is there.
class FolderSpace
{
public:
    // Free bytes for folder, or -1 when it cannot be told.
    static qint64 available(const QString& folder);

    // Where a batch learns a folder's free bytes (or -1): available()
    // unless its owner hands in another. Called on a worker thread.
    using Look = std::function<qint64(const QString& folder)>;
};
