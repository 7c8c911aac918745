#pragma once

#include "DownloadOutcome.h"

#include <QMetaType>
#include <QString>
#include <QVector>

// How one file of a download batch ended (its result, reason and their
// numbers as the transfer reported them), or that it has not yet.
struct BatchOutcome : DownloadOutcome::Ending
{
    // Result before the file has ended.
    static constexpr DownloadOutcome::Result Pending = DownloadOutcome::Pending;

    // Its place in the batch and its card name.
    int index = -1;
    QString name;
    // The local name it has (a numbered one beside a namesake), once known.
    QString localName;
    // XXH64 of the bytes the camera sent, 16 lower-case hex digits; empty
    // when nothing was fetched.
    QString hash;
    // Bit i: the batch's folder i holds a copy read back from the disk and
    // equal to what came in. A file whose main copy is stored and verified
    // but whose backup failed is Failed (the reason says why) with bit 0 set.
    int verifiedFolders = 0;
    // How many folders the batch writes to.
    int folderCount = 1;
    // Not fetched: an earlier offload's folder beneath the download folder
    // (relative to it, or the download folder itself) holds it verified, as
    // one beneath each backup folder does (result AlreadyDownloaded). Empty
    // for the rest.
    QString safeIn;

    // One folder's copy of the file.
    struct Copy
    {
        DownloadOutcome::CopyState state = DownloadOutcome::NoCopy;
        // The name the copy has in that folder, once known.
        QString localName;
        // A copy the folder's manifest recorded for this recording that reads
        // back other than its record (a disk fault?): its local name there.
        // It is left as it is and passed over; empty when there was none.
        QString changed;

        // The folder holds a verified copy (under localName): with changed,
        // the good copy beside the one that differs.
        bool holds() const { return state != DownloadOutcome::NoCopy; }
    };
    // Per folder of the batch, the main one first (folderCount of them once
    // the batch is prepared); a try fetched again keeps what an earlier try
    // stored.
    QVector<Copy> copies;

    bool stored() const { return DownloadOutcome::isStored(result); }
    // Verified in every folder of the batch.
    bool safe() const
    {
        const int every = (1 << folderCount) - 1;
        return (verifiedFolders & every) == every;
    }
    bool mainVerified() const { return (verifiedFolders & 1) != 0; }

    // Folder i's copy (an empty one past the folders).
    Copy copyIn(int folder) const { return copies.value(folder); }
    // The camera's bytes were fetched for some folder of the batch.
    bool fetched() const
    {
        for (const Copy& copy : copies) {
            if (copy.state == DownloadOutcome::Stored || copy.state == DownloadOutcome::Checked) {
                return true;
            }
        }
        return false;
    }
    // Stored now in some folder after the main one.
    bool copiedToBackup() const
    {
        for (int i = 1; i < copies.size(); ++i) {
            if (copies.at(i).state == DownloadOutcome::Stored) {
                return true;
            }
        }
        return false;
    }
    // Some folder's recorded copy reads back other than its record.
    bool copyChanged() const
    {
        for (const Copy& copy : copies) {
            if (!copy.changed.isEmpty()) {
                return true;
            }
        }
        return false;
    }
};

Q_DECLARE_METATYPE(BatchOutcome)
