/*
 * Passes each query to DownloadFolder::holds and keeps no result, so isSafe can read the manifest
 * every time.
 */
#include "DownloadFolderSafety.h"

#include "DownloadFolder.h"

DownloadFolderSafety::DownloadFolderSafety(const QString& downloadFolder) : folder(downloadFolder)
{
}

bool DownloadFolderSafety::isSafe(const QString& name, qint64 size) const
{
    return DownloadFolder::holds(folder, name, size);
}

int DownloadFolderSafety::folderCount() const
{
    return 1;
}
