#pragma once

#include "ArchiveFile.h"

#include <QString>
#include <QVector>

// What an archive run did: each file's outcome, and each dive folder that
// could not be archived as a whole.
struct ArchiveOutcome
{
    struct FolderProblem
    {
        enum class Kind
        {
            NoRclone,          // rclone is not installed
            LocalUnreadable,   // the local history cannot be read
            ListingFailed,     // the remote folder could not be listed (detail)
            HistoryUnreadable, // the remote's history could not be fetched or read (detail)
            HistoryNotWritten, // the new generation could not be written or sent (detail)
        };
        // Relative to the archived folder ("" for itself).
        QString folder;
        Kind kind = Kind::ListingFailed;
        QString detail;
    };

    QVector<ArchiveFile> files;
    QVector<FolderProblem> problems;
    // The dive folders looked at, relative ("" for the archived folder).
    QStringList folders;
    // Ended by its stop callback before it was through.
    bool stopped = false;

    bool ok() const
    {
        if (stopped || !problems.isEmpty()) {
            return false;
        }
        for (const ArchiveFile& file : files) {
            if (!file.done()) {
                return false;
            }
        }
        return true;
    }
    int count(ArchiveFile::Result result) const
    {
        int n = 0;
        for (const ArchiveFile& file : files) {
            n += file.result == result ? 1 : 0;
        }
        return n;
    }
};
