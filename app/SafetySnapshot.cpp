/*
 * Reads the copies' folders once and keeps what it found as values, so that later questions are
 * lookups in memory. take() fixes which folders count, has one ManifestSafety judge them, then
 * fills the list of folders and a hash of states by recording. stateOf(), isSafe() and covers()
 * find a recording through the same keyOf() that filed it. A recording nobody asked about comes
 * back as not downloaded; covers() tells it from one that was looked at and found so.
 */
#include "SafetySnapshot.h"

#include "Rclone.h"
#include "RemoteSafety.h"

#include <QFile>

#include <sys/stat.h>

SafetySnapshot SafetySnapshot::take(const CopyFolders& set, const QList<Recording>& recordings,
                                    const ArchiveRule& archive)
{
    SafetySnapshot snapshot;
    // A backup drive not plugged in holds no copy of anything.
    snapshot.foundFolders = set.now();
    // This one list goes to ManifestSafety and drives the loop below, so index i must mean the
    // same folder in both.
    const QStringList folders = snapshot.foundFolders.safeIn();
    ManifestSafety safety(folders);
    if (archive.counts) {
        // The storage's limit is the rate of uploads: a look moves no recording.
        safety.setArchive(std::make_shared<RemoteSafety>(archive.remote,
                                                         Rclone(archive.rcloneConfig, QString())));
    }
    snapshot.copies = safety.folderCount();
    snapshot.shareDisk = safety.copiesShareDisk();
    for (int i = 0; i < folders.size(); ++i) {
        const ManifestHistory& history = safety.historyOf(i);
        Folder folder;
        folder.path = folders.at(i);
        struct stat st;
        // stat() follows links, so a link to a folder counts as present. Whatever makes it fail,
        // the folder counts as absent.
        folder.present =
            ::stat(QFile::encodeName(folder.path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        folder.history = history.state();
        folder.problem = history.problem();
        folder.problemFile = history.problemFile();
        folder.problemError = history.problemError();
        snapshot.places << folder;
    }
    for (const Recording& recording : recordings) {
        snapshot.states.insert(keyOf(recording.name, recording.size, recording.recorded),
                               safety.stateOf(recording.name, recording.size, recording.recorded));
    }
    snapshot.archived = safety.countsArchive();
    snapshot.archiveWhy = safety.archiveProblem();
    return snapshot;
}

SafetySnapshot SafetySnapshot::take(const CopyFolders& set, const QList<Recording>& recordings)
{
    return take(set, recordings, ArchiveRule());
}

bool SafetySnapshot::isSafe(const QString& name, qint64 size, const QDateTime& recorded) const
{
    return stateOf(name, size, recorded) == ManifestSafety::State::Safe;
}

ManifestSafety::State SafetySnapshot::stateOf(const QString& name, qint64 size,
                                              const QDateTime& recorded) const
{
    return states.value(keyOf(name, size, recorded), ManifestSafety::State::NotDownloaded);
}

bool SafetySnapshot::covers(const QString& name, qint64 size, const QDateTime& recorded) const
{
    return states.contains(keyOf(name, size, recorded));
}

// A date becomes milliseconds since the epoch, so one moment gives one key in whatever time zone
// it is expressed. Without a valid date a dash stands in: name A of size 5 gives A, 5 and - parted
// by zero characters. Recordings alike in all three share one entry.
QString SafetySnapshot::keyOf(const QString& name, qint64 size, const QDateTime& recorded)
{
    // No name holds a zero character: it parts the three.
    const QString date =
        recorded.isValid() ? QString::number(recorded.toMSecsSinceEpoch()) : QStringLiteral("-");
    return name + QChar(0) + QString::number(size) + QChar(0) + date;
}
