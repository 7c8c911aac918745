/*
 * Checks a recorded file in steps of rising cost: open, file type, size, then a hash of the whole
 * content. The first step that settles the result returns at once, so later fields keep their
 * defaults. A whole history is checked one file after another through the same single-file check.
 */
#include "ManifestCheck.h"

#include "Xxh64.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr std::size_t ReadBlock = 1 << 20;
} // namespace

ManifestCheck ManifestCheck::of(const QString& folder, const ManifestRecord& record)
{
    ManifestCheck check;
    check.recorded = record;
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QByteArray path = QFile::encodeName(base + record.path);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        check.error = errno;
        check.result = errno == ENOENT || errno == ENOTDIR ? Result::Missing : Result::Unreadable;
        return check;
    }
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        // A directory opens read-only without an error, so the type is tested here. EISDIR is
        // reported for whatever is not a regular file.
        check.error = stated ? EISDIR : errno;
        check.result = Result::Unreadable;
        ::close(fd);
        return check;
    }
    check.size = st.st_size;
    // A negative recorded size means the entry has none, and the comparison is skipped.
    if (record.size >= 0 && check.size != record.size) {
        check.result = Result::SizeDiffers;
        ::close(fd);
        return check;
    }
    if (record.xxh64.isEmpty()) {
        check.result = Result::Unchecked;
        ::close(fd);
        return check;
    }
    // The disk's bytes, not the cache's: the clean pages are dropped first.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    Xxh64 hash;
    std::vector<char> block(ReadBlock);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            check.error = errno;
            check.result = Result::Unreadable;
            ::close(fd);
            return check;
        }
        if (n == 0) {
            break;
        }
        hash.update(block.data(), std::size_t(n));
    }
    ::close(fd);
    check.xxh64 = QString::fromStdString(hash.hex());
    // Compared as text, so case and width count. Hashes from the history have been brought to 16
    // lower-case digits.
    check.result = check.xxh64 == record.xxh64 ? Result::Ok : Result::HashDiffers;
    return check;
}

QVector<ManifestCheck> ManifestCheck::all(const QString& folder, const ManifestHistory& history)
{
    QVector<ManifestCheck> checks;
    for (const QString& path : history.paths()) {
        // The paths come from the same index that last() searches, so the pointer is not null
        // here.
        checks << of(folder, *history.last(path));
    }
    return checks;
}
