#pragma once

#include "ManifestHistory.h"
#include "ManifestRecord.h"

#include <QString>
#include <QVector>

// A file of the manifest read again from the disk (not from the page cache)
// and held against its last entry: size first, then the XXH64 of its bytes.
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
        Unchecked,  // the entry holds no XXH64
    };

    ManifestRecord recorded;
    Result result = Result::Ok;
    // What the disk holds (size -1 and no hash when it was not read).
    qint64 size = -1;
    QString xxh64;
    int error = 0;

    bool ok() const { return result == Result::Ok; }

    // folder: the download folder, with or without a trailing "/".
    static ManifestCheck of(const QString& folder, const ManifestRecord& record);
    // The last entry of each path in the history, in the order of the paths.
    static QVector<ManifestCheck> all(const QString& folder, const ManifestHistory& history);
};
