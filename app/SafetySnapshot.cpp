#include "SafetySnapshot.h"

#include <QFile>

#include <sys/stat.h>

SafetySnapshot SafetySnapshot::take(const QStringList& folders, const QList<Recording>& recordings)
{
    SafetySnapshot snapshot;
    const ManifestSafety safety(folders);
    for (int i = 0; i < safety.folderCount(); ++i) {
        const ManifestHistory& history = safety.historyOf(i);
        Folder folder;
        folder.path = folders.at(i);
        struct stat st;
        folder.present =
            ::stat(QFile::encodeName(folder.path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        folder.history = history.state();
        folder.problem = history.problem();
        folder.problemFile = history.problemFile();
        folder.problemError = history.problemError();
        snapshot.places << folder;
    }
    for (const Recording& recording : recordings) {
        snapshot.states.insert(qMakePair(recording.name, recording.size),
                               safety.stateOf(recording.name, recording.size));
    }
    return snapshot;
}

bool SafetySnapshot::isSafe(const QString& name, qint64 size) const
{
    return stateOf(name, size) == ManifestSafety::State::Safe;
}

ManifestSafety::State SafetySnapshot::stateOf(const QString& name, qint64 size) const
{
    return states.value(qMakePair(name, size), ManifestSafety::State::NotDownloaded);
}

bool SafetySnapshot::covers(const QString& name, qint64 size) const
{
    return states.contains(qMakePair(name, size));
}
