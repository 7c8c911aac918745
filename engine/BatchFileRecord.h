#pragma once

#include "BatchFile.h"
#include "BatchOutcome.h"

#include <QtGlobal>

// One file of a download batch as the engine follows it: the recording it
// was asked for, its outcome so far, and what its transfers have done.
struct BatchFileRecord
{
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
};
