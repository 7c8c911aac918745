#include "CopyCheck.h"

#include "Xxh64.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool CopyCheck::hashOf(const QByteArray& path, std::uint64_t& size, std::uint64_t& hash, int* error)
{
    // Neither a link nor anything that could block (a FIFO) is read: only a
    // regular file is a copy.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (error != nullptr) {
            *error = errno;
        }
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error != nullptr) {
            *error = EINVAL;
        }
        ::close(fd);
        return false;
    }
    // The copy was flushed: its pages are clean, and dropping them makes the
    // reads below come from the disk. A file system that keeps no such cache
    // (tmpfs) has nothing else to read from anyway.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> block(BlockBytes);
    Xxh64 sum;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            if (error != nullptr) {
                *error = errno;
            }
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        sum.update(block.data(), std::size_t(n));
    }
    // What was read back need not stay in memory.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    size = sum.bytes();
    hash = sum.value();
    return ok;
}

CopyCheck::Result CopyCheck::compare(const QByteArray& path, std::uint64_t size, std::uint64_t hash,
                                     int* error)
{
    std::uint64_t readSize = 0;
    std::uint64_t readHash = 0;
    if (!hashOf(path, readSize, readHash, error)) {
        return Result::Unreadable;
    }
    return readSize == size && readHash == hash ? Result::Same : Result::Differs;
}
