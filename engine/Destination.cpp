/*
 * Keeps the state of one folder's copy while a name is chosen, the part is stored and the result
 * is checked. Most methods work on localName, which the caller sets from choose(). A rejected name
 * goes through passOver(), and the next choose() takes it into account; markVerified() records
 * what copyState() later reports.
 */
#include "Destination.h"

#include "ManifestRecord.h"

#include <QDebug>
#include <QFile>

#include <sys/stat.h>

namespace {
constexpr qint64 MsPerSecond = 1000;
constexpr long NsPerMs = 1000000;
} // namespace

Destination::Destination(int index, const QString& folder, const RecordedCopies& recorded,
                         const TransferOptions& options)
    : index(index), folder(folder), recorded(recorded), part(options)
{
}

QByteArray Destination::pathOf(const QString& name) const
{
    return QFile::encodeName(folder + name);
}

DownloadTarget Destination::choose(const RecordingFacts& recording) const
{
    return DownloadTarget::choose(folder, recording.cardFile, recording.size, recording.source,
                                  recorded.predicate(), passed, recording.recordedAt);
}

// lstat() looks at a link itself, not its target. The modification time is matched in whole
// seconds.
const ManifestRecord* Destination::recordOfCopy() const
{
    struct stat st;
    if (::lstat(pathOf(localName).constData(), &st) != 0) {
        return nullptr;
    }
    return recorded.matching(localName, qint64(st.st_size), qint64(st.st_mtim.tv_sec));
}

void Destination::markVerified(const QString& hash, bool wasThere)
{
    struct stat st;
    // Stays 0 if the file can't be looked at; 5 s and 250000000 ns give 5250.
    modifiedMs = 0;
    if (::lstat(pathOf(localName).constData(), &st) == 0) {
        modifiedMs = qint64(st.st_mtim.tv_sec) * MsPerSecond + st.st_mtim.tv_nsec / NsPerMs;
    }
    verified = true;
    again = wasThere;
    xxh64 = hash;
}

void Destination::passOver(bool changedOnDisk)
{
    if (changedOnDisk && changed.isEmpty()) {
        changed = localName;
    }
    passed << localName;
}

void Destination::drop()
{
    qDebug() << "DownloadFileThread cannot write a copy in" << folder;
    state = State::Dropped;
    // An empty part has nothing to resume from, so it is discarded even when resumable.
    if (part.resumable() && part.length() > 0) {
        part.keep();
    } else {
        part.discard();
    }
}

DownloadOutcome::CopyState Destination::copyState(bool verifiedNow) const
{
    if (!verified || !verifiedNow) {
        return DownloadOutcome::NoCopy;
    }
    // Already is tested before found, so a recorded copy is reported as Recorded.
    if (state == State::Already) {
        return DownloadOutcome::Recorded;
    }
    return found ? DownloadOutcome::Checked : DownloadOutcome::Stored;
}
