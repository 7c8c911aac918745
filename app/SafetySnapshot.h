#pragma once

#include "CopyFolders.h"
#include "CopySafety.h"
#include "ManifestHistory.h"
#include "ManifestSafety.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// What the folders held, at one look, for the recordings the look was asked
// about: each one's state, and each folder's history as it was read. Taken on
// a worker thread (SafetyWorker), then read on the window's thread, which so
// never touches the disk for a mark or a question. A recording the look was
// not asked about is never safe.
class SafetySnapshot : public CopySafety
{
public:
    // A folder the copies go to, as the look found it.
    struct Folder
    {
        QString path;
        // A folder is there (through links, as the download takes it).
        bool present = false;
        ManifestHistory::State history = ManifestHistory::State::None;
        ManifestHistory::Problem problem = ManifestHistory::Problem::None;
        // Relative to the folder, as ManifestHistory gives it.
        QString problemFile;
        int problemError = 0;
    };

    // The team's storage, when a safe copy must be checked there too
    // (archive/counts_for_safe, archive/remote, archive/rclone_config).
    struct ArchiveRule
    {
        bool counts = false;
        QString remote;
        QString rcloneConfig;
    };

    // Looks at the folders as set (whether the backup is there, on which
    // disk) and reads those the copies go to for the recordings; with the
    // rule counting, asks the storage too. Blocks as long as the disk (and
    // the storage, within its bound) does: for a worker thread only.
    static SafetySnapshot take(const CopyFolders& folders, const QList<Recording>& recordings,
                               const ArchiveRule& archive);
    static SafetySnapshot take(const CopyFolders& folders, const QList<Recording>& recordings);

    bool isSafe(const QString& name, qint64 size, const QDateTime& recorded) const override;
    int folderCount() const override { return copies; }
    bool copiesShareDisk() const override { return shareDisk; }
    bool countsArchive() const override { return archived; }
    QString archiveProblem() const override { return archiveWhy; }
    // The folders as the look found them.
    const CopyFolders& found() const { return foundFolders; }

    ManifestSafety::State stateOf(const QString& name, qint64 size,
                                  const QDateTime& recorded) const;
    // Whether the look was asked about this recording.
    bool covers(const QString& name, qint64 size, const QDateTime& recorded) const;
    const QVector<Folder>& folders() const { return places; }

private:
    // A recording's identity (name, size, camera date) as one key.
    static QString keyOf(const QString& name, qint64 size, const QDateTime& recorded);

    QHash<QString, ManifestSafety::State> states;
    QVector<Folder> places;
    CopyFolders foundFolders;
    int copies = 0;
    bool shareDisk = false;
    bool archived = false;
    QString archiveWhy;
};

Q_DECLARE_METATYPE(SafetySnapshot)
