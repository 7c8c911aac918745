#pragma once

#include "DownloadOutcome.h"

#include <QMetaType>
#include <QString>

// How one file of a download batch ended, or that it has not yet.
struct BatchOutcome
{
    // Result before the file has ended.
    static constexpr int Pending = -1;

    // Its place in the batch and its card name.
    int index = -1;
    QString name;
    // The local name it has (a numbered one beside a namesake), once known.
    QString localName;
    int result = Pending;                   // DownloadOutcome::Result
    int reason = DownloadOutcome::NoReason; // DownloadOutcome::Reason
    qint64 detail = 0;                      // the reason's numbers
    qint64 otherDetail = 0;
    // XXH64 of the bytes the camera sent, 16 lower-case hex digits; empty
    // when nothing was fetched.
    QString hash;
    // Bit i: the batch's folder i holds a copy read back from the disk and
    // equal to what came in. A file whose main copy is stored and verified
    // but whose backup failed is Failed (the reason says why) with bit 0 set.
    int verifiedFolders = 0;
    // How many folders the batch writes to.
    int folderCount = 1;

    bool stored() const { return DownloadOutcome::isStored(result); }
    // Verified in every folder of the batch.
    bool safe() const
    {
        const int every = (1 << folderCount) - 1;
        return (verifiedFolders & every) == every;
    }
    bool mainVerified() const { return (verifiedFolders & 1) != 0; }
};

Q_DECLARE_METATYPE(BatchOutcome)
