#pragma once

#include "ManifestHistory.h"
#include "ManifestRecord.h"

#include <QString>
#include <QVector>

class BeneathFile;

// A file of the manifest read again from the disk (not from the page cache)
// and held against its entry: size first, then its bytes' hash in the format
// the entry holds (ManifestRecord::checkable()); XXH64 is computed as well.
// The recorded path is followed beneath the folder name by name, never
// through a link, and only a regular file is read.
class ManifestCheck
{
public:
    enum class Result
    {
        Ok,
        SizeDiffers,
        HashDiffers,
        Missing,
        Unreadable, // error
        Unchecked,  // the entry holds no hash to check against
        NotRegular, // a FIFO, a device or a folder in its place: not opened
        Link,       // where is a link: not followed
    };

    ManifestRecord recorded;
    Result result = Result::Ok;
    // What the disk holds (size -1 and no hash when it was not read).
    qint64 size = -1;
    QString xxh64;
    // The entry's hash the bytes were held against, and theirs in its format
    // (empty when they were not read).
    ManifestRecord::Hash expected;
    QString found;
    int error = 0;
    // Link: the folder on the recorded path that is a link ("lnk" of
    // "lnk/hostname"); empty when the file itself is one.
    QString where;

    bool ok() const { return result == Result::Ok; }

    // folder: the download folder, with or without a trailing "/" (it may be
    // a link itself).
    static ManifestCheck of(const QString& folder, const ManifestRecord& record);
    static ManifestCheck of(const BeneathFile& folder, const ManifestRecord& record);
    // Each path of the history that its ignore patterns leave in, in the
    // order of the paths, against its newest entry that holds a hash to
    // check (its last entry when none does).
    static QVector<ManifestCheck> all(const QString& folder, const ManifestHistory& history);
};
