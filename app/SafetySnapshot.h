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

    // Looks at the folders as set (whether the backup is there, on which
    // disk) and reads those the copies go to for the recordings. Blocks as
    // long as the disk does: for a worker thread only.
    static SafetySnapshot take(const CopyFolders& folders, const QList<Recording>& recordings);

    bool isSafe(const QString& name, qint64 size, const QDateTime& recorded) const override;
    int folderCount() const override { return copies; }
    bool copiesShareDisk() const override { return shareDisk; }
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
};

Q_DECLARE_METATYPE(SafetySnapshot)
