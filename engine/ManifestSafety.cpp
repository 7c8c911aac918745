#include "ManifestSafety.h"

#include "CopyFolders.h"
#include "DownloadTarget.h"
#include "ManifestIgnore.h"

#include <QFile>

#include <sys/stat.h>

namespace {
constexpr qint64 MsPerSecond = 1000;

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Whole seconds, rounded down for moments before 1970 too.
qint64 secondsOf(qint64 ms)
{
    return ms >= 0 ? ms / MsPerSecond : -((-ms + MsPerSecond - 1) / MsPerSecond);
}
} // namespace

QStringList ManifestSafety::folders(const QString& downloadFolder, const QString& backupFolder)
{
    return CopyFolders(downloadFolder, backupFolder).folders();
}

ManifestSafety::ManifestSafety(const QStringList& folders)
    : devices(CopyFolders::devicesOf(folders))
{
    for (const QString& path : folders) {
        DiveIndex index = DiveIndex::of(path);
        const ManifestHistory* own = index.historyAt(QString());
        const ManifestHistory history = own != nullptr ? *own : ManifestHistory();
        places.append(
            Folder{withSlash(path), history, RecordedCopies::of(history), std::move(index)});
    }
}

const ManifestRecord* ManifestSafety::verifiedIn(const Folder& folder, const QString& name,
                                                 qint64 size, const QDateTime& recorded)
{
    return verifiedAt(folder.path, folder.history, name, size, recorded);
}

const ManifestRecord* ManifestSafety::verifiedAt(const QString& folderPath,
                                                 const ManifestHistory& history,
                                                 const QString& name, qint64 size,
                                                 const QDateTime& recorded)
{
    const QString path = withSlash(folderPath);
    if (history.state() != ManifestHistory::State::Readable || !recorded.isValid()) {
        return nullptr;
    }
    const qint64 cameraSeconds = DownloadTarget::secondsOf(recorded);
    for (int n = 0; n <= DownloadTarget::MaxSuffix; ++n) {
        const QString local = DownloadTarget::numbered(name, n);
        if (QFile::encodeName(local).size() > DownloadTarget::MaxNameBytes) {
            return nullptr;
        }
        if (DownloadTarget::isReserved(local)) {
            continue;
        }
        struct stat st;
        // The download stops at the first free name: so does the search.
        if (::lstat(QFile::encodeName(path + local).constData(), &st) != 0) {
            return nullptr;
        }
        const ManifestRecord* entry = ManifestIgnore::isOwn(local) ? nullptr : history.last(local);
        if (entry == nullptr || entry->size != size || !entry->checkable() ||
            !entry->lastModified.isValid()) {
            continue;
        }
        // The manifest keeps the time to the millisecond at best, some file
        // systems to the second: seconds are what both hold. An entry of
        // another date is another recording's copy.
        const qint64 entrySeconds = secondsOf(entry->lastModified.toMSecsSinceEpoch());
        if (S_ISREG(st.st_mode) && qint64(st.st_size) == size && entrySeconds == cameraSeconds &&
            qint64(st.st_mtim.tv_sec) == entrySeconds) {
            return entry;
        }
    }
    return nullptr;
}

const ManifestRecord* ManifestSafety::verifiedCopy(int index, const QString& name, qint64 size,
                                                   const QDateTime& recorded) const
{
    if (index < 0 || index >= places.size() || name.isEmpty() || size <= 0) {
        return nullptr;
    }
    return verifiedIn(places.at(index), name, size, recorded);
}

bool ManifestSafety::isSafe(const QString& name, qint64 size, const QDateTime& recorded) const
{
    return stateOf(name, size, recorded) == State::Safe;
}

int ManifestSafety::folderCount() const
{
    // Two folders on one disk are lost with it: one copy.
    return places.isEmpty() ? 0 : qMax(1, devices);
}

bool ManifestSafety::copiesShareDisk() const
{
    return places.size() > 1 && folderCount() < places.size();
}

QString ManifestSafety::archiveProblem() const
{
    return archive != nullptr ? archive->problem() : QString();
}

const DiveIndex& ManifestSafety::indexOf(int index) const
{
    static const DiveIndex none;
    return index >= 0 && index < places.size() ? places.at(index).index : none;
}

QString ManifestSafety::safeIn(const QString& name, qint64 size, const QDateTime& recorded) const
{
    if (places.isEmpty()) {
        return QString();
    }
    // Under every folder: the copy the pilot asked for is in each.
    for (int i = 1; i < places.size(); ++i) {
        if (places.at(i).index.safeIn(name, size, recorded).isEmpty()) {
            return QString();
        }
    }
    return places.first().index.safeIn(name, size, recorded);
}

ManifestSafety::State ManifestSafety::stateOf(const QString& name, qint64 size,
                                              const QDateTime& recorded) const
{
    if (places.isEmpty() || name.isEmpty() || size <= 0) {
        return State::NotDownloaded;
    }
    const QString in = safeIn(name, size, recorded);
    const Folder& main = places.first();
    if (!in.isEmpty()) {
        if (archive == nullptr) {
            return State::Safe;
        }
        // The copy the storage got is the download folder's (the archive is
        // fed from it), in the dive folder that holds it.
        const ManifestRecord* entry = main.index.entryOf(name, size, recorded);
        const QString folder = in == main.index.root() ? QString() : in;
        return entry != nullptr && archive->holds(folder, *entry) ? State::Safe : State::Downloaded;
    }
    // A file of the camera's size that no manifest records is there, not
    // verified; a recorded copy of another date is another recording's.
    if (verifiedIn(main, name, size, recorded) != nullptr) {
        return State::Downloaded;
    }
    const DownloadTarget::Kind kind =
        DownloadTarget::choose(main.path, name, size, DownloadTarget::Information,
                               main.recorded.predicate(), QStringList(), recorded)
            .kind;
    if (kind == DownloadTarget::AlreadyDownloaded || kind == DownloadTarget::Compare) {
        return State::Downloaded;
    }
    return State::NotDownloaded;
}
