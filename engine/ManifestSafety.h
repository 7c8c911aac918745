#pragma once

#include "ArchiveCheck.h"
#include "CopySafety.h"
#include "DiveIndex.h"
#include "ManifestHistory.h"
#include "RecordedCopies.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// Copies are safe when every folder they go to records them in its manifest
// and still holds them as recorded: for the card name, or a numbered name
// beside it (as DownloadTarget looks for it), an entry with the camera's size
// and the camera's date of the recording as its modification time (to the
// second), whose file on the disk has that size and that modification time.
// A recording the camera gives no date for is never safe: name and size do
// not tell it from another. A copy in a folder beneath one of them (an
// earlier dive's, with its own history) counts for that folder as well
// (DiveIndex). The folders' histories are read once, when the object is
// made: make a fresh one for each question. A folder whose history cannot be
// read holds nothing safe. With an archive check, a recording is safe only
// when the team's storage holds its copy as checked too (else Downloaded).
class ManifestSafety : public CopySafety
{
public:
    enum class State
    {
        NotDownloaded,
        // In the download folder (recorded, or a file of the camera's size
        // the download would compare) but not verified in every folder.
        Downloaded,
        Safe,
    };

    // The folders the copies go to (CopyFolders::folders): the download
    // folder first, then the backup folder when it is there and a folder of
    // its own. No download folder: no folders.
    static QStringList folders(const QString& downloadFolder, const QString& backupFolder);

    explicit ManifestSafety(const QStringList& folders);

    bool isSafe(const QString& name, qint64 size, const QDateTime& recorded) const override;
    // The copies a safe recording has: the folders' devices.
    int folderCount() const override;
    bool copiesShareDisk() const override;
    bool countsArchive() const override { return archive != nullptr; }
    QString archiveProblem() const override;
    // The storage a safe copy must be checked in too (nullptr: none).
    void setArchive(std::shared_ptr<const ArchiveCheck> check) { archive = std::move(check); }

    State stateOf(const QString& name, qint64 size, const QDateTime& recorded) const;
    // Where a safe recording is under the download folder (DiveIndex::safeIn);
    // empty when it is not safe.
    QString safeIn(const QString& name, qint64 size, const QDateTime& recorded) const;
    // The folders beneath each folder as looked at, in the order given (an
    // empty index past them).
    const DiveIndex& indexOf(int index) const;
    // The history read of the folder at index (in the order given).
    const ManifestHistory& historyOf(int index) const { return places.at(index).history; }
    // The same history's recorded copies, as the download asks about them.
    const RecordedCopies& recordedOf(int index) const { return places.at(index).recorded; }
    // The entry of the recording's copy that the folder at index holds as
    // recorded (the rule above, for that one folder), or nullptr. Valid
    // while this object is.
    const ManifestRecord* verifiedCopy(int index, const QString& name, qint64 size,
                                       const QDateTime& recorded) const;

    // The same rule for one folder (ending in "/") and its history.
    static const ManifestRecord* verifiedAt(const QString& folder, const ManifestHistory& history,
                                            const QString& name, qint64 size,
                                            const QDateTime& recorded);

private:
    struct Folder
    {
        QString path;
        ManifestHistory history;
        RecordedCopies recorded;
        DiveIndex index;
    };
    static const ManifestRecord* verifiedIn(const Folder& folder, const QString& name, qint64 size,
                                            const QDateTime& recorded);

    QVector<Folder> places;
    int devices = 0;
    std::shared_ptr<const ArchiveCheck> archive;
};
