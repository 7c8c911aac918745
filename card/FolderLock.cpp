#include "FolderLock.h"

#include "PartFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// As PartFile makes the parts' folder, and a lock file anyone may read.
constexpr mode_t PartsFolderMode = 0700;
constexpr mode_t LockFileMode = 0644;

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

FolderLock::FolderLock() = default;

FolderLock::~FolderLock()
{
    release();
}

QString FolderLock::path(const QString& folder)
{
    return withSlash(folder) + QLatin1String(PartFile::FolderName) + QLatin1Char('/') +
           QLatin1String(FileName);
}

FolderLock::Take FolderLock::take(const QString& folder)
{
    release();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        return Take::Failed;
    }
    const QByteArray parts =
        QFile::encodeName(withSlash(folder) + QLatin1String(PartFile::FolderName));
    if (::mkdir(parts.constData(), PartsFolderMode) != 0 && errno != EEXIST) {
        return Take::Failed;
    }
    // A link in its place is never followed, as the download never does.
    struct stat status;
    if (::lstat(parts.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return Take::Failed;
    }
    const QByteArray file = QFile::encodeName(path(folder));
    const int opened =
        ::open(file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, LockFileMode);
    if (opened < 0) {
        return Take::Failed;
    }
    int locked;
    do {
        locked = ::flock(opened, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(opened);
        return busy ? Take::HeldByAnother : Take::Failed;
    }
    fd = opened;
    // The holder's process id, for a person who looks; the lock is flock's.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    }
    return Take::Taken;
}

void FolderLock::release()
{
    if (fd >= 0) {
        // Closing the only descriptor of the open file ends its lock.
        ::close(fd);
        fd = -1;
    }
}

bool FolderLock::held() const
{
    return fd >= 0;
}
