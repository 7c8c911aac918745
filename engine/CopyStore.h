#pragma once

#include "Destinations.h"
#include "FileOutcome.h"
#include "TransferOptions.h"

#include <QString>

class Xxh64;

// A recording's copies checked against the disk. Before a transfer, a copy
// the manifest records is read back against its record. After it, each
// complete part is dated, flushed, read back from the disk and compared with
// what came in, and only then takes its name (or, where a file of the size
// that nobody recorded stood, that file is compared instead): until then,
// and after a crash, it is a part, never a recording's file.
class CopyStore
{
public:
    CopyStore(const RecordingFacts& recording, const Xxh64& received,
              const TransferOptions& options)
        : recording(recording), received(received), options(options)
    {
    }

    // The recorded copy under destination's local name read back against
    // its record: verified when equal, else passed over (and named in
    // changed when its bytes differ).
    static bool recheck(Destination& destination);

    // Stores every copy that took the body, reads each back, and tells how
    // the file ended, with the main copy's local name and bit i for each
    // folder whose copy is verified now. A main copy without its backup is
    // not the whole job.
    FileOutcome storeAll(Destinations& destinations, QString& localName,
                         int& verifiedFolders) const;

private:
    enum class Step
    {
        Stored,  // under its name
        Compare, // a file of the size came under the name: compare it
        Failed
    };

    // Reads destination's part back and then stores it; verified when it
    // holds what came in. A part that does not is removed.
    FileOutcome storeCopy(Destination& destination, bool& verified) const;
    // Dates and flushes the complete part and reads it back: Downloaded when
    // it holds what came in, else the part is removed and the outcome says
    // why.
    FileOutcome readBack(Destination& destination) const;
    // Stores the part under the local name, or beside a file that appeared
    // there meanwhile.
    Step store(Destination& destination, FileOutcome& failure) const;
    // The file under the local name is what came in: the part goes, and the
    // file takes the camera's date.
    bool sameAsReceived(Destination& destination) const;

    const RecordingFacts& recording;
    const Xxh64& received;
    const TransferOptions& options;
};
