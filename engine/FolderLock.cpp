#include "FolderLock.h"

#include "PartFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// As PartFile makes the parts' folder.
constexpr mode_t PartsFolderMode = 0700;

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
    return withSlash(folder) + QLatin1String(PartFile::FolderName);
}

FolderLock::Take FolderLock::take(const QString& folder, Missing missing)
{
    release();
    if (folder.isEmpty() ||
        (missing == Missing::Fail ? !QFileInfo(folder).isDir() : !QDir().mkpath(folder))) {
        return Take::Failed;
    }
    const int top =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        return Take::Failed;
    }
    const char* const parts = PartFile::FolderName;
    if (::mkdirat(top, parts, PartsFolderMode) != 0 && errno != EEXIST) {
        ::close(top);
        return Take::Failed;
    }
    // A link in its place is never followed, as the download never does, and
    // whatever else stands there (a FIFO) is refused without waiting.
    const int opened =
        ::openat(top, parts, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(top);
    if (opened < 0) {
        return Take::Failed;
    }
    struct stat status;
    if (::fstat(opened, &status) != 0 || !S_ISDIR(status.st_mode)) {
        ::close(opened);
        return Take::Failed;
    }
    // The parts' folder itself is locked: no file of the lock's own stands
    // among the parts, and none is left behind.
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
