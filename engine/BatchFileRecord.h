#pragma once

#include "BatchFile.h"
#include "BatchOutcome.h"

#include <QVector>
#include <QtGlobal>

struct CopyReport;
struct FileReport;

// One file of a download batch as the engine follows it: the recording it
// was asked for, its outcome so far, and what its transfers have done.
struct BatchFileRecord
{
    // Tries of a file whose copy reads back other than what came in.
    static constexpr int MaxTries = 2;

    // The recording (name, size, camera date); the size as the transfer
    // learnt it once it reports one.
    BatchFile file;
    BatchOutcome outcome;
    // How many times it was fetched in this batch.
    int tries = 0;
    // Bytes of the whole file on disk, as its last progress report said.
    qint64 received = 0;
    // Its current try has reported progress: only what moves from then on
    // counts for the speed.
    bool reportedOnce = false;
    // It is fetched, or expected to be (a folder lacks its recorded copy):
    // only such files count in the progress's bytes.
    bool toFetch = true;
    // The folders (bit i: folder i) whose copies earlier tries verified.
    int verifiedBefore = 0;

    // The file at index of a batch into folderCount folders, not begun.
    static BatchFileRecord of(const BatchFile& file, int index, int folderCount);
    // The batch goes into folderCount folders: no copy is known yet.
    void intoFolders(int folderCount);
    // Held safe already in folder by an earlier offload: it ends without a
    // transfer, as already there in every folder.
    void endSafeIn(const QString& folder);
    // Folder folderIndex's copy as a try left it: a copy an earlier try
    // stored or checked outranks what a later try finds there.
    void takeCopy(int folderIndex, const CopyReport& report);
    // Its try ended as report says: true when the file has ended, false when
    // it is to be fetched again (a copy read back other than what came in,
    // with mayRetry and tries left).
    bool end(const FileReport& report, bool mayRetry);
    // Its outcome as the try that lost the camera left it.
    BatchOutcome lostWith(const FileReport& report) const;
    // A progress report of its try: bytes of the whole file on disk and its
    // size (0: not known). Returns the bytes that count for the speed: none
    // on a try's first report, which may carry what an earlier try left.
    qint64 progressed(qint64 bytes, qint64 total);

    // Each record's outcome, in the batch's order.
    static QVector<BatchOutcome> outcomesOf(const QVector<BatchFileRecord>& records);
};
