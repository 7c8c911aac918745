#pragma once

#include "DownloadTarget.h"
#include "ManifestHistory.h"
#include "ManifestRecord.h"

#include <QHash>
#include <QString>

// The copies a folder's manifest records, as the download asks about them: the
// latest entry of each name. A file counts as the recorded copy only when its
// size and modification time (to the second: what every file system keeps)
// are the entry's, and the entry holds a hash that did not fail, in any
// format (ManifestRecord::checkable()). Paths of the program's own (the
// parts of transfers under way) are never a copy. A value:
// each download thread gets its own (cheap, shared) copy.
class RecordedCopies
{
public:
    RecordedCopies() = default;
    static RecordedCopies of(const ManifestHistory& history);

    // A newer entry for its name.
    void add(const ManifestRecord& entry);
    // The entry a file of that name, size and modification time (seconds
    // since 1970) is the copy of, or nullptr.
    const ManifestRecord* matching(const QString& name, qint64 size, qint64 modifiedSeconds) const;
    // The latest entry of that name, whatever file is there now, or nullptr.
    const ManifestRecord* latestOf(const QString& name) const;
    // The same as DownloadTarget asks it.
    DownloadTarget::Recorded predicate() const;

    // Whole seconds of a moment, rounded down before 1970 too.
    static qint64 secondsOf(qint64 ms);

private:
    // The history's entries, never changed once read: every copy shares
    // them, however large, and adding to one copies none of them.
    QHash<QString, ManifestRecord> latest;
    // Newer ones, found first.
    QHash<QString, ManifestRecord> added;
};
