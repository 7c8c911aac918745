#pragma once

#include "ManifestCheck.h"
#include "ManifestHistory.h"

#include <QString>
#include <QVector>

// A folder held whole against its manifest: every recorded file read again
// (ManifestCheck::all), and every file no generation records, what the
// ignore patterns name left out. A new file with the size and the hash of a
// missing one is likely that one renamed. Nothing below the folder is
// followed through a link or waited on.
class ManifestVerify
{
public:
    // Folders below the folder looked into, at most: far past any card's.
    static constexpr int MaxDepth = 32;

    struct Unrecorded
    {
        // Relative to the folder.
        QString path;
        qint64 size = 0;
        // The missing recorded path with this file's size and hash, or empty.
        QString renamedFrom;
    };

    QVector<ManifestCheck> checks;
    // In the order of the paths.
    QVector<Unrecorded> unrecorded;

    // Every recorded file matches, and no file is there unrecorded.
    bool ok() const;

    // folder: the download folder, with or without a trailing "/".
    static ManifestVerify of(const QString& folder, const ManifestHistory& history);
};
