#pragma once

#include "DownloadOutcome.h"
#include "DownloadTarget.h"
#include "PartFile.h"
#include "RecordedCopies.h"
#include "TransferOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class ManifestRecord;

// The recording a transfer is for, as far as the transfer knows it.
struct RecordingFacts
{
    QString cardFile;
    // The recording's size, or -1, and where it comes from.
    qint64 size = -1;
    DownloadTarget::SizeSource source = DownloadTarget::Information;
    // The camera's date of it (local time), or invalid.
    QDateTime recordedAt;
};

// One folder's copy of the recording a transfer is for: the folder, what its
// manifest records, the part its bytes go to, the name the copy takes there
// and how the copy stands.
class Destination
{
public:
    enum class State
    {
        Unknown, // nothing chosen yet
        Fetch,   // its part takes the body
        Already, // the folder holds the recording already
        Dropped  // the folder cannot take a copy
    };

    // Folder index (0: the main one) at folder (ending in "/").
    Destination(int index, const QString& folder, const RecordedCopies& recorded,
                const TransferOptions& options);
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    const int index;
    const QString folder;
    const RecordedCopies recorded;
    PartFile part;
    QString localName;
    State state = State::Unknown;
    // localName is a file of the size the manifest does not record: what
    // comes in is compared with it before anything is stored.
    bool compare = false;
    // Names passed over: files that are not the recording.
    QStringList passed;
    // The copy is verified: its modification time and hash, and whether it
    // was there before (read back against its record).
    bool verified = false;
    bool again = false;
    qint64 modifiedMs = 0;
    QString xxh64;
    // What came in was found identical to the file under localName.
    bool found = false;
    // The first recorded copy that read back other than its record.
    QString changed;

    bool takesBody() const { return state == State::Fetch; }
    // The path of name in the folder.
    QByteArray pathOf(const QString& name) const;
    // The target for the recording by the manifest and the passed names.
    DownloadTarget choose(const RecordingFacts& recording) const;
    // The manifest's entry for the file under localName as it is on disk,
    // or none.
    const ManifestRecord* recordOfCopy() const;
    // Marks the copy verified now, with its modification time.
    void markVerified(const QString& hash, bool wasThere);
    // Names localName as changed when none is yet and passes it over.
    void passOver(bool changedOnDisk);
    // The folder cannot take a copy: a resumable part keeps its bytes for
    // the next try, any other goes.
    void drop();
    // How the copy stands at the file's end, when verifiedNow says whether
    // it counts.
    DownloadOutcome::CopyState copyState(bool verifiedNow) const;
};
