#pragma once

#include <QString>
#include <QtGlobal>

// The free space of the file system a folder is on, as statvfs gives it to
// a user who is not root; a folder not made yet counts the nearest one above
// it that is there.
class FolderSpace
{
public:
    // Free bytes for folder, or -1 when it cannot be told.
    static qint64 available(const QString& folder);

    // For tests: every folder has availableBytes free; a negative value ends this.
    static void setAvailableForTests(qint64 availableBytes);
    // For tests: each look takes ms first, as on a file system that answers
    // slowly (a network mount, a disk waking up); 0 ends this.
    static void setDelayForTests(int ms);
};
