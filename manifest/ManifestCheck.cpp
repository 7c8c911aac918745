/*
 * Compares files on disk with their manifest entries, from the cheapest test to the dearest: can
 * it be opened, does the size match, is there a hash, does the hash match. The first test that
 * fails sets the result and returns, so later fields keep their defaults. all() opens the folder
 * once and runs of() on each path not ignored.
 */
#include "ManifestCheck.h"

#include "BeneathFile.h"
#include "ManifestHash.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr std::size_t ReadBlock = 1 << 20;
} // namespace

ManifestCheck ManifestCheck::of(const QString& folder, const ManifestRecord& record)
{
    return of(BeneathFile::top(folder), record);
}

ManifestCheck ManifestCheck::of(const BeneathFile& folder, const ManifestRecord& record)
{
    ManifestCheck check;
    check.recorded = record;
    if (!folder.opened()) {
        check.error = folder.error();
        check.result =
            folder.state() == BeneathFile::Status::Missing ? Result::Missing : Result::Unreadable;
        return check;
    }
    const BeneathFile file = BeneathFile::file(folder, record.path);
    switch (file.state()) {
    case BeneathFile::Status::Opened:
        break;
    case BeneathFile::Status::Missing:
        check.error = ENOENT;
        check.result = Result::Missing;
        return check;
    case BeneathFile::Status::Link:
        check.error = ELOOP;
        check.where = file.atLast() ? QString() : file.where();
        check.result = Result::Link;
        return check;
    case BeneathFile::Status::WrongKind:
        // A file where one of its folders belongs: the file is not there.
        check.error = file.error();
        check.result = file.atLast() ? Result::NotRegular : Result::Missing;
        return check;
    case BeneathFile::Status::Failed:
        check.error = file.error();
        check.result = Result::Unreadable;
        return check;
    }
    const int fd = file.fd();
    check.size = file.size();
    // A negative recorded size skips this comparison. A mismatch settles the result without
    // reading the file.
    if (record.size >= 0 && check.size != record.size) {
        check.result = Result::SizeDiffers;
        return check;
    }
    // Also fills check.expected, whose format decides which hash is computed below.
    if (!record.checkable(&check.expected)) {
        check.result = Result::Unchecked;
        return check;
    }
    // The disk's bytes, not the cache's: the clean pages are dropped first.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // When the entry's format is XXH64 itself, both list items share one hasher.
    ManifestHash hash({ManifestHash::Format::Xxh64, check.expected.format});
    std::vector<char> block(ReadBlock);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A read that fails partway leaves xxh64 and found empty, so no hash of partial data is
        // reported.
        if (n < 0) {
            check.error = errno;
            check.result = Result::Unreadable;
            return check;
        }
        if (n == 0) {
            break;
        }
        hash.update(block.data(), std::size_t(n));
    }
    check.xxh64 = hash.value(ManifestHash::Format::Xxh64);
    check.found = hash.value(check.expected.format);
    // Compared as text, so both values must be in the same written form.
    check.result = check.found == check.expected.value ? Result::Ok : Result::HashDiffers;
    return check;
}

QVector<ManifestCheck> ManifestCheck::all(const QString& folder, const ManifestHistory& history)
{
    QVector<ManifestCheck> checks;
    // If the folder cannot be opened, each path not ignored still gets a check, Missing or
    // Unreadable.
    const BeneathFile top = BeneathFile::top(folder);
    const ManifestIgnore ignore = history.ignore();
    for (const QString& path : history.paths()) {
        if (ignore.ignores(path)) {
            continue;
        }
        const ManifestRecord* entry = history.lastCheckable(path);
        // The fallback is dereferenced without a test: it relies on each of the history's paths
        // having a last entry.
        checks << of(top, entry != nullptr ? *entry : *history.last(path));
    }
    return checks;
}
