#include "PartFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char NameLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int NameLetterCount = int(sizeof NameLetters) - 1;
// A recording is a plain file: read and write for all, less the umask.
constexpr mode_t CreateMode = 0666;
constexpr qint64 NanosecondsPerMillisecond = 1000000;
constexpr qint64 MillisecondsPerSecond = 1000;

std::atomic<qint64> writeLimit{-1};

QString randomSuffix()
{
    QString suffix;
    for (int i = 0; i < PartFile::SuffixLength; ++i) {
        suffix += QLatin1Char(NameLetters[QRandomGenerator::global()->bounded(NameLetterCount)]);
    }
    return suffix;
}

// Renames from to to unless to exists; EEXIST then.
int renameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without the flag: a hard link fails on an existing name.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno == EEXIST) {
        return -1;
    }
    // Nor links (FAT): look first; nothing else in this folder is ours.
    struct stat st;
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

} // namespace

void PartFile::setWriteLimitForTests(qint64 limit)
{
    writeLimit.store(limit);
}

PartFile::~PartFile()
{
    close();
}

void PartFile::close()
{
    if (!stored && keepable && written > 0) {
        keep();
    } else {
        discard();
    }
}

QString PartFile::hiddenName(const QString& cardName, const QString& tail)
{
    const QString name = QLatin1Char('.') + cardName + tail;
    if (QFile::encodeName(name).size() <= MaxNameBytes) {
        return name;
    }
    const QByteArray digest =
        QCryptographicHash::hash(cardName.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QLatin1Char('.') + QString::fromLatin1(digest) + tail;
}

QString PartFile::resumableName(const QString& cardName, qint64 size)
{
    return hiddenName(cardName, QLatin1Char('.') + QString::number(size) + QStringLiteral(".part"));
}

bool PartFile::openResumable(const QString& folder, const QString& cardName, qint64 size)
{
    close();
    stored = false;
    path = QFile::encodeName(folder + resumableName(cardName, size));
    folderPath = QFile::encodeName(folder);
    // Never through a link someone left under the name.
    fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, CreateMode);
    if (fd < 0) {
        path.clear();
        return fail();
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        lastError = errno != 0 ? errno : EINVAL;
        ::close(fd);
        fd = -1;
        path.clear();
        return false;
    }
    written = qint64(st.st_size);
    keepable = true;
    stored = false;
    // More than the recording holds: not this recording's bytes.
    if (written > size && !restart()) {
        return false;
    }
    if (::lseek(fd, 0, SEEK_END) < 0) {
        return fail();
    }
    return true;
}

bool PartFile::createPrivate(const QString& folder, const QString& cardName)
{
    close();
    stored = false;
    folderPath = QFile::encodeName(folder);
    for (int attempt = 0; attempt < NameTries; ++attempt) {
        const QByteArray candidate = QFile::encodeName(
            folder + hiddenName(cardName, QLatin1Char('.') + randomSuffix() + ".part"));
        fd = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, CreateMode);
        if (fd >= 0) {
            path = candidate;
            written = 0;
            keepable = false;
            stored = false;
            return true;
        }
        if (errno != EEXIST) {
            return fail();
        }
    }
    return fail();
}

bool PartFile::restart()
{
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0) {
        return fail();
    }
    written = 0;
    return true;
}

bool PartFile::write(const char* data, qint64 size)
{
    while (size > 0) {
        qint64 allowed = size;
        const qint64 limit = writeLimit.load();
        if (limit >= 0) {
            allowed = qMin(size, limit - written);
            if (allowed <= 0) {
                lastError = ENOSPC;
                return false;
            }
        }
        const ssize_t n = ::write(fd, data, size_t(allowed));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            lastError = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
        written += n;
    }
    return true;
}

bool PartFile::setModified(const QDateTime& moment)
{
    if (fd < 0 || !moment.isValid()) {
        return true;
    }
    const qint64 ms = moment.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    times[1].tv_sec = time_t(ms / MillisecondsPerSecond);
    times[1].tv_nsec = long(ms % MillisecondsPerSecond * NanosecondsPerMillisecond);
    return ::futimens(fd, times) == 0 || fail();
}

PartFile::Store PartFile::store(const QString& name)
{
    if (fd < 0 || path.isEmpty()) {
        lastError = EBADF;
        return Store::Failed;
    }
    if (::fsync(fd) != 0) {
        fail();
        return Store::Failed;
    }
    const QByteArray target = folderPath + QFile::encodeName(name);
    if (renameNoReplace(path.constData(), target.constData()) != 0) {
        fail();
        return lastError == EEXIST ? Store::Taken : Store::Failed;
    }
    stored = true;
    path.clear();
    ::close(fd);
    fd = -1;
    // The new name is on disk only once its folder is.
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return Store::Stored;
}

void PartFile::keep()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    path.clear();
}

void PartFile::discard()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!path.isEmpty() && !stored) {
        ::unlink(path.constData());
    }
    path.clear();
    written = 0;
    keepable = false;
}

bool PartFile::fail()
{
    lastError = errno;
    return false;
}
