#include "SafeFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Temporary names tried before giving up.
constexpr int TemporaryTries = 100;
constexpr mode_t FileMode = 0644;

int renameNoReplace(int dir, const char* from, const char* to)
{
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without the flag: a hard link fails on an existing name.
    if (::linkat(dir, from, dir, to, 0) == 0) {
        ::unlinkat(dir, from, 0);
        return 0;
    }
    if (errno == EEXIST) {
        return -1;
    }
    // Nor links (FAT): look first; the folder lock keeps other writers out.
    struct stat st;
    if (::fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(dir, from, dir, to);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}
} // namespace

int SafeFile::write(int dir, const QString& name, const QByteArray& bytes, Mode mode)
{
    const QByteArray target = QFile::encodeName(name);
    QByteArray temporary;
    int fd = -1;
    for (int i = 0; i < TemporaryTries && fd < 0; ++i) {
        temporary =
            "." + target + ".tmp" + QByteArray::number(::getpid()) + "." + QByteArray::number(i);
        fd = ::openat(dir, temporary.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0) {
        const int renamed = mode == Mode::NoReplace
                                ? renameNoReplace(dir, temporary.constData(), target.constData())
                                : ::renameat(dir, temporary.constData(), dir, target.constData());
        if (renamed != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        ::unlinkat(dir, temporary.constData(), 0);
    } else {
        // The new name is on disk only once its folder is.
        ::fsync(dir);
    }
    return error;
}
