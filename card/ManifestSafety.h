#pragma once

#include "CopySafety.h"
#include "ManifestHistory.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Copies are safe when every folder they go to records them in its manifest
// and still holds them as recorded: for the card name, or a numbered name
// beside it (as DownloadTarget looks for it), an entry with the camera's size
// whose file on the disk has that size and the recorded modification time
// (to the second). The folders' histories are read once, when the object is
// made: make a fresh one for each question. A folder whose history cannot be
// read holds nothing safe.
class ManifestSafety : public CopySafety
{
public:
    enum class State
    {
        NotDownloaded,
        // In the download folder (recorded, or a file of the camera's size)
        // but not verified in every folder.
        Downloaded,
        Safe,
    };

    // The folders the copies go to (CopyFolders::folders): the download
    // folder first, then the backup folder when it is there and a folder of
    // its own. No download folder: no folders.
    static QStringList folders(const QString& downloadFolder, const QString& backupFolder);

    explicit ManifestSafety(const QStringList& folders);

    bool isSafe(const QString& name, qint64 size) const override;
    // The copies a safe recording has: the folders' devices.
    int folderCount() const override;
    bool copiesShareDisk() const override;

    State stateOf(const QString& name, qint64 size) const;
    // The history read of the folder at index (in the order given).
    const ManifestHistory& historyOf(int index) const { return places.at(index).history; }

private:
    struct Folder
    {
        QString path;
        ManifestHistory history;
    };
    static bool verifiedIn(const Folder& folder, const QString& name, qint64 size);

    QVector<Folder> places;
    int devices = 0;
};
