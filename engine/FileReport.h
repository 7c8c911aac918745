#pragma once

#include "DownloadOutcome.h"
#include "FileOutcome.h"

#include <QString>
#include <QVector>

// How one folder's copy of a file stands once its transfer has ended.
struct CopyReport
{
    DownloadOutcome::CopyState state = DownloadOutcome::NoCopy;
    // The copy's name in the folder, once known.
    QString localName;
    // A copy the folder's manifest recorded that read back other than its
    // record: its name there (empty when none did).
    QString changed;
    // The copy is verified from the disk by this transfer, for the folder's
    // manifest: stored now and read back, found identical to what came in,
    // or recorded before and read back equal to its record (again).
    bool verified = false;
    bool again = false;
    qint64 modifiedMs = 0;
    QString xxh64;
};

// A transfer's last report, once it has ended: how the file ended, and per
// folder (the main one first) how its copy stands.
struct FileReport
{
    QString cardName;
    // The local name it has in the main folder.
    QString localName;
    FileOutcome outcome;
    // The XXH64 of what came in (empty when nothing was fetched), and the
    // recording's bytes.
    QString hash;
    qint64 bytes = 0;
    // Bit i: folder i's copy read back equal.
    int verifiedFolders = 0;
    QVector<CopyReport> copies;
};
