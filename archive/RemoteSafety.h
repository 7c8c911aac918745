#pragma once

#include "ArchiveCheck.h"
#include "ManifestHistory.h"
#include "Rclone.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

#include <memory>

// Whether the team's storage holds a dive folder's copy as checked: the
// remote dive folder's own history (the one an archive run writes there)
// records it as verified with the local entry's size and XXH64, and the
// remote lists the file with that size. Each remote folder is read once, on
// the first question about it (its listing, then its history fetched into a
// temporary folder), through rclone with short timeouts and no retries; a
// folder asked about once the time allowed is over is not read. A folder
// that cannot be read holds nothing checked, and problem() says why. Blocks
// while rclone runs: for a worker thread or a command-line program; not to
// be shared between threads.
class RemoteSafety : public ArchiveCheck
{
public:
    // The time allowed for all the reads of one look, and for rclone's own
    // connection and idle waits within each.
    static constexpr int ReadLimitMs = 30000;
    static constexpr int ConnectSeconds = 5;
    static constexpr int IdleSeconds = 10;

    // remote: archive/remote (empty: none, and nothing is held).
    RemoteSafety(const QString& remote, const Rclone& rclone, int limitMs = ReadLimitMs);

    bool holds(const QString& folder, const ManifestRecord& entry) const override;
    QString problem() const override { return why; }

private:
    struct Remote
    {
        bool read = false;
        // Size of each file listed, by its path in the folder.
        QHash<QString, qint64> sizes;
        ManifestHistory history;
    };
    Remote readFolder(const QString& folder) const;

    QString remote;
    Rclone rclone;
    QDeadlineTimer deadline;
    mutable QHash<QString, std::shared_ptr<const Remote>> folders;
    mutable QString why;
};
