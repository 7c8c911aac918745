#include "DiveIndex.h"

#include "BeneathFile.h"
#include "ManifestSafety.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPair>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Histories kept in memory across looks, by folder path: past this many, all
// are let go (a new look reads them again).
constexpr int MaxKept = 4 * DiveIndex::MaxFolders;
const char PartsFolder[] = ".partial";

struct Kept
{
    QByteArray stamp;
    std::shared_ptr<const ManifestHistory> history;
};

std::mutex keptLock;
std::atomic<qint64> readCount{0};

QHash<QString, Kept>& kept()
{
    static QHash<QString, Kept> histories;
    return histories;
}

// The names in a folder, each with its kind as the folder has it (a link is
// a link), sorted; false when the folder cannot be listed.
bool listOf(int folder, QVector<QPair<QByteArray, struct stat>>& names)
{
    const int listed = ::dup(folder);
    DIR* const dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (dir == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st;
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            names.push_back({name, st});
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(),
              [](const auto& one, const auto& other) { return one.first < other.first; });
    return true;
}

// What the history's files are now: the history folder itself, then the
// chain and each generation file by name, kind, size, times and inode. A
// history that changed in any of them gives another stamp.
QByteArray stampOf(const BeneathFile& history)
{
    QByteArray stamp;
    struct stat st;
    if (::fstat(history.fd(), &st) != 0) {
        return stamp;
    }
    stamp += QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
    QVector<QPair<QByteArray, struct stat>> names;
    if (!listOf(history.fd(), names)) {
        return QByteArray();
    }
    for (const auto& name : names) {
        if (!name.first.endsWith(".mhl") && name.first != ManifestHistory::ChainName) {
            continue;
        }
        const struct stat& file = name.second;
        stamp += '\n' + name.first + '\0' + QByteArray::number(quint32(file.st_mode)) + ':' +
                 QByteArray::number(qint64(file.st_size)) + ':' +
                 QByteArray::number(qint64(file.st_mtim.tv_sec)) + '.' +
                 QByteArray::number(qint64(file.st_mtim.tv_nsec)) + ':' +
                 QByteArray::number(qint64(file.st_ctim.tv_sec)) + '.' +
                 QByteArray::number(qint64(file.st_ctim.tv_nsec)) + ':' +
                 QByteArray::number(quint64(file.st_ino));
    }
    return stamp;
}

// The folder's history: kept from an earlier look while its files are as
// they were, else read now.
std::shared_ptr<const ManifestHistory> historyOf(const QString& key, const BeneathFile& folder)
{
    const BeneathFile place =
        BeneathFile::folder(folder, QLatin1String(ManifestHistory::FolderName));
    const QByteArray stamp = place.opened() ? stampOf(place) : QByteArray();
    if (!stamp.isEmpty()) {
        const std::lock_guard<std::mutex> locked(keptLock);
        const auto found = kept().constFind(key);
        if (found != kept().constEnd() && found->stamp == stamp) {
            return found->history;
        }
    }
    // Stamped before it is read: a change in between reads it again next time.
    auto history = std::make_shared<const ManifestHistory>(ManifestHistory::read(folder));
    ++readCount;
    if (!stamp.isEmpty()) {
        const std::lock_guard<std::mutex> locked(keptLock);
        if (kept().size() >= MaxKept) {
            kept().clear();
        }
        kept().insert(key, Kept{stamp, history});
    }
    return history;
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

DiveIndex DiveIndex::of(const QString& root)
{
    DiveIndex index;
    index.top = withSlash(root);
    const BeneathFile top = BeneathFile::top(root);
    if (top.state() == BeneathFile::Status::Missing) {
        return index;
    }
    if (!top.opened()) {
        index.bad.push_back({QString(), ManifestHistory::read(root)});
        return index;
    }
    const QString key = QDir::cleanPath(index.top);
    // Breadth first: the folders nearest the root are looked at (and asked)
    // first.
    QVector<QPair<QString, int>> queue{{QString(), 0}};
    int looked = 0;
    for (int next = 0; next < queue.size(); ++next) {
        if (looked == MaxFolders) {
            index.cut = true;
            break;
        }
        ++looked;
        const QString relative = queue.at(next).first;
        const int depth = queue.at(next).second;
        BeneathFile below;
        if (!relative.isEmpty()) {
            // A folder that became a link or went since it was listed is passed over.
            below = BeneathFile::folder(top, relative);
            if (!below.opened()) {
                continue;
            }
        }
        const BeneathFile& folder = relative.isEmpty() ? top : below;
        struct stat st;
        if (::fstatat(folder.fd(), ManifestHistory::FolderName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            const std::shared_ptr<const ManifestHistory> history =
                historyOf(key + QLatin1Char('/') + relative, folder);
            if (history->state() == ManifestHistory::State::Readable) {
                index.held.push_back({relative, history});
            } else if (history->state() == ManifestHistory::State::Unreadable) {
                index.bad.push_back({relative, *history});
            }
        }
        if (depth == MaxDepth) {
            continue;
        }
        QVector<QPair<QByteArray, struct stat>> names;
        if (!listOf(folder.fd(), names)) {
            continue;
        }
        for (const auto& name : names) {
            // No link is followed; hidden folders (a trash among them) and
            // the program's own hold no dive.
            if (!S_ISDIR(name.second.st_mode) || name.first.startsWith('.') ||
                name.first == ManifestHistory::FolderName || name.first == PartsFolder) {
                continue;
            }
            const QString child = QFile::decodeName(name.first);
            queue.push_back(
                {relative.isEmpty() ? child : relative + QLatin1Char('/') + child, depth + 1});
        }
    }
    return index;
}

const DiveIndex::Folder* DiveIndex::find(const QString& name, qint64 size,
                                         const QDateTime& recorded, const QString& except,
                                         const ManifestRecord** entry) const
{
    if (name.isEmpty() || size <= 0 || !recorded.isValid()) {
        return nullptr;
    }
    const QString left = except.isEmpty() ? QString() : QDir::cleanPath(except);
    for (const Folder& folder : held) {
        const QString path = withSlash(top + folder.relative);
        if (!left.isEmpty() && QDir::cleanPath(path) == left) {
            continue;
        }
        const ManifestRecord* found =
            ManifestSafety::verifiedAt(path, *folder.history, name, size, recorded);
        if (found != nullptr) {
            *entry = found;
            return &folder;
        }
    }
    return nullptr;
}

QString DiveIndex::safeIn(const QString& name, qint64 size, const QDateTime& recorded,
                          const QString& except) const
{
    const ManifestRecord* entry = nullptr;
    const Folder* folder = find(name, size, recorded, except, &entry);
    if (folder == nullptr) {
        return QString();
    }
    return folder->relative.isEmpty() ? top : folder->relative;
}

const ManifestRecord* DiveIndex::entryOf(const QString& name, qint64 size,
                                         const QDateTime& recorded, const QString& except) const
{
    const ManifestRecord* entry = nullptr;
    return find(name, size, recorded, except, &entry) != nullptr ? entry : nullptr;
}

QStringList DiveIndex::folders() const
{
    QStringList relative;
    for (const Folder& folder : held) {
        relative << folder.relative;
    }
    return relative;
}

const ManifestHistory* DiveIndex::historyAt(const QString& relative) const
{
    for (const Folder& folder : held) {
        if (folder.relative == relative) {
            return folder.history.get();
        }
    }
    for (const Unreadable& folder : bad) {
        if (folder.folder == relative) {
            return &folder.history;
        }
    }
    return nullptr;
}

qint64 DiveIndex::historiesRead()
{
    return readCount.load();
}

void DiveIndex::forget()
{
    const std::lock_guard<std::mutex> locked(keptLock);
    kept().clear();
}
