/*
 * Checks the recorded files, then walks the folder for files the history does not know and tries
 * to pair them with missing ones. The walk goes down by descriptors, each folder opened relative
 * to its parent's, while the path is built alongside for the history and the ignore patterns. The
 * pairing needs both earlier results: the missing checks and the sorted list of new files.
 */
#include "ManifestVerify.h"

#include "BeneathFile.h"
#include "ManifestIgnore.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct Walk
{
    const ManifestHistory& history;
    const ManifestIgnore& ignore;
    QVector<ManifestVerify::Unrecorded>& found;

    void folder(int fd, const QString& prefix, int depth)
    {
        // fdopendir() takes over the descriptor it is given and closedir() closes it, so it gets a
        // duplicate: fd belongs to the caller and is still needed for fstatat() and openat().
        const int listed = ::dup(fd);
        DIR* const dir = listed < 0 ? nullptr : ::fdopendir(listed);
        if (dir == nullptr) {
            if (listed >= 0) {
                ::close(listed);
            }
            return;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray raw(entry->d_name);
            if (raw == "." || raw == "..") {
                continue;
            }
            const QString path = prefix + QFile::decodeName(raw);
            struct stat st;
            if (::fstatat(fd, raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                const QString inside = path + QLatin1Char('/');
                // The top is depth 0, so a folder at level 32 is entered and one at level 33 is
                // not. An ignored folder is skipped whole unless a pattern takes a name back; then
                // its files are judged one by one.
                if (depth >= ManifestVerify::MaxDepth ||
                    (ignore.ignores(inside) && !ignore.takesBack())) {
                    continue;
                }
                const int below =
                    ::openat(fd, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (below >= 0) {
                    folder(below, inside, depth + 1);
                    ::close(below);
                }
                continue;
            }
            // Only a regular file is a recording's copy: links and the rest
            // are no file any tool records.
            if (S_ISREG(st.st_mode) && history.last(path) == nullptr && !ignore.ignores(path)) {
                found << ManifestVerify::Unrecorded{path, qint64(st.st_size), QString()};
            }
        }
        ::closedir(dir);
    }
};
} // namespace

bool ManifestVerify::ok() const
{
    return unrecorded.isEmpty() &&
           std::all_of(checks.begin(), checks.end(),
                       [](const ManifestCheck& check) { return check.ok(); });
}

ManifestVerify ManifestVerify::of(const QString& folder, const ManifestHistory& history)
{
    ManifestVerify verify;
    verify.checks = ManifestCheck::all(folder, history);
    const BeneathFile top = BeneathFile::top(folder);
    if (!top.opened()) {
        return verify;
    }
    const ManifestIgnore ignore = history.ignore();
    Walk{history, ignore, verify.unrecorded}.folder(top.fd(), QString(), 0);
    // readdir() promises no order; sorting also makes the pairing below settle on the first
    // matching path.
    std::sort(verify.unrecorded.begin(), verify.unrecorded.end(),
              [](const Unrecorded& a, const Unrecorded& b) { return a.path < b.path; });

    // A missing file's entry held against each new file of its size: the one
    // that matches it is likely that file renamed.
    for (const ManifestCheck& missing : verify.checks) {
        if (missing.result != ManifestCheck::Result::Missing || missing.recorded.size < 0 ||
            !missing.recorded.checkable()) {
            continue;
        }
        for (Unrecorded& candidate : verify.unrecorded) {
            // The size is compared first to spare needless checks: for a missing file of 500
            // bytes, a new one of 700 is passed over. A new file already paired is left alone, and
            // the break below gives a missing file one new name at most.
            if (!candidate.renamedFrom.isEmpty() || candidate.size != missing.recorded.size) {
                continue;
            }
            ManifestRecord moved = missing.recorded;
            moved.path = candidate.path;
            if (ManifestCheck::of(top, moved).ok()) {
                candidate.renamedFrom = missing.recorded.path;
                break;
            }
        }
    }
    return verify;
}
