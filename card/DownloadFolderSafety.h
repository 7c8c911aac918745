#pragma once

#include "CopySafety.h"

#include <QString>

// Copies are safe when the download folder holds them as the download sees
// it (DownloadFolder::holds): one folder, a file of the name (or a numbered
// name beside it) with exactly the camera's size.
class DownloadFolderSafety : public CopySafety
{
public:
    // folder: the download folder, ending in "/" (empty: nothing is safe).
    explicit DownloadFolderSafety(const QString& folder);

    bool isSafe(const QString& name, qint64 size) const override;
    int folderCount() const override;

private:
    const QString folder;
};
