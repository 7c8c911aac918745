/*
 * Writes a file by way of a temporary one in the same folder, and clears away temporaries left by
 * dead processes. The two are tied by the name: temporaryName() puts the writer's pid in it,
 * isTemporary() reads it back, and removeLeftovers() asks the system whether that process still
 * exists. The format and the pattern therefore have to change together.
 */
#include "SafeFile.h"

#include "NoReplaceRename.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Temporary names tried before giving up.
constexpr int TemporaryTries = 100;
constexpr mode_t FileMode = 0644;

// write() may take only part of the bytes: if it takes 4 of 10, data moves on by 4 and 6 are left.
// A result of 0 sets no errno, so one is set for the caller to return.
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
        temporary = QFile::encodeName(temporaryName(name, ::getpid(), i));
        fd = ::openat(dir, temporary.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
        // Only a taken name is worth another try, as O_EXCL refuses to open an existing file. When
        // all 100 names are taken the caller gets EEXIST, in either mode.
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    // The bytes are flushed before the rename; otherwise a crash could leave the name on content
    // that never reached the disk. The first error is kept, whatever close() reports after it.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0) {
        const int renamed =
            mode == Mode::NoReplace
                ? NoReplaceRename::rename(dir, temporary.constData(), dir, target.constData())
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

QString SafeFile::temporaryName(const QString& name, qint64 pid, int attempt)
{
    return QStringLiteral(".%1.tmp%2.%3").arg(name).arg(pid).arg(attempt);
}

bool SafeFile::isTemporary(const QString& fileName, QString& name, qint64& pid)
{
    static const QRegularExpression temporary(
        QStringLiteral("^\\.(.+)\\.tmp(\\d{1,10})\\.(\\d+)$"));
    // The first group is greedy, so the last .tmp counts: .a.tmp12.tmp345.0 gives the name a.tmp12
    // and the pid 345.
    const QRegularExpressionMatch match = temporary.match(fileName);
    if (!match.hasMatch() || match.captured(3).toInt() >= TemporaryTries) {
        return false;
    }
    name = match.captured(1);
    pid = match.captured(2).toLongLong();
    // Ten digits can exceed pid_t, and kill() takes 0 for the caller's own process group, so both
    // are turned away. name and pid are already set by then and are of no use on false.
    return pid > 0 && pid <= qint64(std::numeric_limits<pid_t>::max());
}

int SafeFile::removeLeftovers(int dir, const std::function<bool(const QString& name)>& ours)
{
    const int listed = ::dup(dir);
    DIR* const entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (entries == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return 0;
    }
    // Names are copied and removed after the listing, as readdir() may reuse its entry and the
    // folder should not change while it is read.
    QList<QByteArray> gone;
    while (const dirent* entry = ::readdir(entries)) {
        QString name;
        qint64 pid = 0;
        if (!isTemporary(QFile::decodeName(entry->d_name), name, pid) || !ours(name)) {
            continue;
        }
        // kill() with signal 0 sends nothing and only asks. ESRCH alone means the process is gone,
        // and it is read before fstatat() can set errno anew.
        struct stat st;
        // A process that is there (ours, or another's we may not signal) may
        // still be writing.
        if (pid == qint64(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH ||
            ::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        gone << QByteArray(entry->d_name);
    }
    ::closedir(entries);
    int removed = 0;
    for (const QByteArray& name : gone) {
        if (::unlinkat(dir, name.constData(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}
