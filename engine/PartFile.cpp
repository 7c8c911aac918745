/*
 * Gathers a recording's bytes in a part inside the parts' folder, then gives the finished file its
 * name in the download folder by one rename. openResumable() or createPrivate() opens both folders
 * and the part and resets the limits, so limitTo() and keepReserve() come after it. write()
 * appends and counts into written, which resuming, reading back and hashing go by. store() flushes
 * and renames; close() keeps or deletes a part not stored. Failing steps leave their cause in
 * lastError.
 */
#include "PartFile.h"

#include "DownloadTarget.h"
#include "NoReplaceRename.h"
#include "Xxh64.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Letters only: a private part's suffix is never all digits, so it never
// reads as the size in a resumable part's name.
constexpr char NameLetters[] = "abcdefghijklmnopqrstuvwxyz";
constexpr int NameLetterCount = int(sizeof NameLetters) - 1;
// A recording is a plain file: read and write for all, less the umask.
constexpr mode_t CreateMode = 0666;
// The parts' folder is the program's own.
constexpr mode_t FolderMode = 0700;
constexpr qint64 NanosecondsPerMillisecond = 1000000;
constexpr qint64 MillisecondsPerSecond = 1000;
constexpr qint64 NoLimit = std::numeric_limits<qint64>::max();
// Block of a part's bytes read back to be hashed.
constexpr std::size_t HashBlockBytes = 256 * 1024;

QString randomSuffix()
{
    QString suffix;
    for (int i = 0; i < PartFile::SuffixLength; ++i) {
        suffix += QLatin1Char(NameLetters[QRandomGenerator::global()->bounded(NameLetterCount)]);
    }
    return suffix;
}

void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

PartFile::PartFile(const TransferOptions& options)
    : writeLimit(options.writeLimit), disk(options.disk)
{
}

PartFile::~PartFile()
{
    close();
    closeFolders();
}

// Only a resumable part with bytes in it stays; an empty or private one is deleted. After a store
// the name is empty, so discard() only resets the state.
void PartFile::close()
{
    if (!stored && keepable && written > 0) {
        keep();
    } else {
        discard();
    }
}

void PartFile::closeFolders()
{
    closeFd(partsFd);
    closeFd(folderFd);
}

// The limit counts encoded bytes, not characters. Past it the card name becomes its SHA-1 in 40
// hex digits, while the tail stays whole, so what it says still tells parts apart.
QString PartFile::partName(const QString& cardName, const QString& tail)
{
    const QString whole = cardName + tail;
    if (QFile::encodeName(whole).size() <= MaxNameBytes) {
        return whole;
    }
    const QByteArray digest =
        QCryptographicHash::hash(cardName.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(digest) + tail;
}

QString PartFile::resumableName(const QString& cardName, qint64 size, const QDateTime& recorded)
{
    QString identity = QLatin1Char('.') + QString::number(size);
    if (recorded.isValid()) {
        identity += QStringLiteral(".t") + QString::number(DownloadTarget::secondsOf(recorded));
    }
    return partName(cardName, identity + QStringLiteral(".part"));
}

bool PartFile::openFolders(const QString& folder)
{
    // The earlier part is closed while stored, written and keepable still describe it; with
    // written reset first, a part worth keeping would be deleted.
    close();
    closeFolders();
    stored = false;
    written = 0;
    writeBackFrom = 0;
    limit = -1;
    reserveKept = false;
    unchecked = 0;
    blocker = Obstacle::None;
    refused = Refusal::None;
    const QByteArray folderPath = QFile::encodeName(folder);
    folderFd = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return fail();
    }
    if (::mkdirat(folderFd, FolderName, FolderMode) != 0 && errno != EEXIST) {
        fail();
        closeFolders();
        return false;
    }
    // Never through a link, and never into anything but a folder.
    partsFd = ::openat(folderFd, FolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (partsFd < 0) {
        // Recorded before fstatat() below can overwrite errno.
        fail();
        struct stat st;
        if (::fstatat(folderFd, FolderName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) {
                blocker = Obstacle::Link;
            } else if (!S_ISDIR(st.st_mode)) {
                blocker = Obstacle::File;
            }
        }
        closeFolders();
        return false;
    }
    return true;
}

bool PartFile::openResumable(const QString& folder, const QString& cardName, qint64 size,
                             const QDateTime& recorded)
{
    if (!openFolders(folder)) {
        return false;
    }
    const QByteArray entry = QFile::encodeName(resumableName(cardName, size, recorded));
    // The folder is the program's: a link or anything else under a part's
    // name is no part, and goes (a folder there fails the open below).
    struct stat st;
    if (::fstatat(partsFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) &&
        ::unlinkat(partsFd, entry.constData(), 0) != 0) {
        return fail();
    }
    // Without blocking: something that came meanwhile (a FIFO) never hangs.
    fd = ::openat(partsFd, entry.constData(),
                  O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, CreateMode);
    if (fd < 0) {
        return fail();
    }
    if (!regularOrClose(fd)) {
        return false;
    }
    name = entry;
    path = QFile::encodeName(folder) + FolderName + '/' + entry;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        return fail();
    }
    written = qint64(end);
    writeBackFrom = written;
    keepable = true;
    // More than the recording holds: not this recording's bytes.
    if (written > size && !restart()) {
        return false;
    }
    if (::lseek(fd, 0, SEEK_END) < 0) {
        return fail();
    }
    return true;
}

// O_EXCL makes sure the part is a new file, so no two transfers share one; a name already taken
// only costs another try. With keepable false, close() deletes it unless it was stored.
bool PartFile::createPrivate(const QString& folder, const QString& cardName)
{
    if (!openFolders(folder)) {
        return false;
    }
    for (int attempt = 0; attempt < NameTries; ++attempt) {
        const QByteArray candidate = QFile::encodeName(
            partName(cardName, QLatin1Char('.') + randomSuffix() + QStringLiteral(".part")));
        fd = ::openat(partsFd, candidate.constData(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, CreateMode);
        if (fd >= 0 && !regularOrClose(fd)) {
            return false;
        }
        if (fd >= 0) {
            name = candidate;
            path = QFile::encodeName(folder) + FolderName + '/' + candidate;
            keepable = false;
            return true;
        }
        if (errno != EEXIST) {
            return fail();
        }
    }
    return fail();
}

bool PartFile::regularOrClose(int& descriptor)
{
    struct stat st;
    if (::fstat(descriptor, &st) != 0) {
        fail();
        closeFd(descriptor);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        lastError = EINVAL;
        closeFd(descriptor);
        return false;
    }
    // A regular file never blocks; the flag goes so that writes are plain.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail();
        closeFd(descriptor);
        return false;
    }
    // A part found on disk may hold bytes an earlier run never flushed, so the first flush() does
    // call fsync().
    synced = false;
    return true;
}

bool PartFile::restart()
{
    return truncate(0);
}

bool PartFile::truncate(qint64 length)
{
    if (fd < 0 || length < 0 || length > written) {
        lastError = EINVAL;
        return false;
    }
    // ftruncate() leaves the file position alone: cut from 500 to 200 without the seek, the next
    // write would land at 500 and leave 300 zero bytes before it.
    if (::ftruncate(fd, off_t(length)) != 0 || ::lseek(fd, off_t(length), SEEK_SET) < 0) {
        return fail();
    }
    written = length;
    writeBackFrom = qMin(writeBackFrom, length);
    synced = false;
    return true;
}

void PartFile::limitTo(qint64 size)
{
    limit = size;
}

// What the whole part may still take: limit 1000 with 400 written leaves 600, and a part already
// past its limit gets 0, not a negative number.
qint64 PartFile::room() const
{
    return limit >= 0 ? qMax<qint64>(0, limit - written) : NoLimit;
}

void PartFile::keepReserve()
{
    reserveKept = true;
    unchecked = 0;
}

bool PartFile::freeSpace(qint64& total, qint64& available)
{
    if (disk) {
        const TransferOptions::Disk figures = disk();
        total = figures.totalBytes;
        available = qMax<qint64>(0, figures.availableBytes - written);
        return true;
    }
    struct statvfs fs;
    if (::fstatvfs(partsFd, &fs) != 0) {
        return fail();
    }
    total = qint64(fs.f_blocks) * qint64(fs.f_frsize);
    available = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    return true;
}

// Refusals come before the first byte goes out. A failure in the loop can leave some of data in
// the file, and written counts exactly that much.
bool PartFile::write(const char* data, qint64 size)
{
    refused = Refusal::None;
    if (size > room()) {
        refused = Refusal::PastSize;
        lastError = EFBIG;
        return false;
    }
    if (reserveKept && size > unchecked) {
        qint64 total = 0;
        qint64 available = 0;
        if (!freeSpace(total, available)) {
            return false;
        }
        // The reserve is the smaller of the two bounds. With 500 free and a reserve of 100, a
        // write of 450 is refused though it would fit.
        const qint64 allowance = available - qMin(ReserveMaxBytes, total / ReserveDivisor);
        if (allowance < size) {
            refused = Refusal::NoRoom;
            lastError = ENOSPC;
            return false;
        }
        // How much may go out before the disk is asked again: at least this write, at most the
        // allowance. Allowance 400, check step 64 and size 10 give 64, and 54 once this write is
        // taken off.
        unchecked = qMin(allowance, qMax(FreeSpaceCheckBytes, size));
    }
    if (reserveKept) {
        unchecked -= size;
    }
    synced = false;
    while (size > 0) {
        qint64 allowed = size;
        if (writeLimit >= 0) {
            // With writeLimit 100 and 90 written, a write of 30 puts down 10 bytes and then fails
            // as a full disk does, with refused still None.
            allowed = qMin(size, writeLimit - written);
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
    if (written - writeBackFrom >= WriteBackBytes) {
        // Only a start: the flush before the store is what counts.
        ::sync_file_range(fd, off_t(writeBackFrom), off_t(written - writeBackFrom),
                          SYNC_FILE_RANGE_WRITE);
        writeBackFrom = written;
    }
    return true;
}

// pread() leaves the file position at the end, so writing can go on afterwards. When this fails,
// hash may already have taken in some blocks and must not be used.
bool PartFile::hashInto(Xxh64& hash)
{
    if (fd < 0) {
        lastError = EBADF;
        return false;
    }
    std::vector<char> block(HashBlockBytes);
    qint64 at = 0;
    while (at < written) {
        // 600 KiB are read as 256, 256 and 88, so bytes past written are not hashed.
        const std::size_t want = std::size_t(qMin<qint64>(qint64(block.size()), written - at));
        const ssize_t n = ::pread(fd, block.data(), want, off_t(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            lastError = n < 0 ? errno : EIO;
            return false;
        }
        hash.update(block.data(), std::size_t(n));
        at += n;
    }
    return true;
}

bool PartFile::readAt(qint64 offset, qint64 count, QByteArray& bytes)
{
    if (fd < 0 || offset < 0 || count < 0 || offset + count > written) {
        lastError = EINVAL;
        return false;
    }
    bytes.resize(int(count));
    qint64 at = 0;
    while (at < count) {
        const ssize_t n =
            ::pread(fd, bytes.data() + at, std::size_t(count - at), off_t(offset + at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            lastError = n < 0 ? errno : EIO;
            return false;
        }
        at += n;
    }
    return true;
}

bool PartFile::setModified(const QDateTime& moment)
{
    if (fd < 0 || !moment.isValid()) {
        return true;
    }
    synced = false;
    return setModifiedOf(fd, moment) || fail();
}

bool PartFile::setModifiedOf(int file, const QDateTime& moment)
{
    const qint64 ms = moment.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    // 1500 ms become 1 s and 500000000 ns.
    times[1].tv_sec = time_t(ms / MillisecondsPerSecond);
    times[1].tv_nsec = long(ms % MillisecondsPerSecond * NanosecondsPerMillisecond);
    return ::futimens(file, times) == 0;
}

// Without a write, cut or new time since the last fsync() this does nothing, so store() can follow
// a caller's own flush() at no cost.
bool PartFile::flush()
{
    if (fd < 0) {
        lastError = EBADF;
        return false;
    }
    if (!synced && ::fsync(fd) != 0) {
        return fail();
    }
    synced = true;
    return true;
}

// The flush comes before the rename, so the final name never stands for bytes still on their way
// to the disk. On Taken the part stays open under its own name, and the caller can try another
// target.
PartFile::Store PartFile::store(const QString& target)
{
    if (fd < 0 || name.isEmpty()) {
        lastError = EBADF;
        return Store::Failed;
    }
    if (!flush()) {
        return Store::Failed;
    }
    const QByteArray entry = QFile::encodeName(target);
    if (NoReplaceRename::rename(partsFd, name.constData(), folderFd, entry.constData()) != 0) {
        fail();
        return lastError == EEXIST ? Store::Taken : Store::Failed;
    }
    stored = true;
    name.clear();
    path.clear();
    closeFd(fd);
    // The new name is on disk only once its folder is.
    ::fsync(folderFd);
    return Store::Stored;
}

// Forgets the name without unlinking, so the file waits for the next openResumable() of the same
// recording. The folders stay open.
void PartFile::keep()
{
    closeFd(fd);
    name.clear();
    path.clear();
}

void PartFile::discard()
{
    closeFd(fd);
    // An empty name means the part was stored, kept or never opened, and then nothing may be
    // unlinked.
    if (!name.isEmpty() && !stored && partsFd >= 0) {
        ::unlinkat(partsFd, name.constData(), 0);
    }
    name.clear();
    path.clear();
    written = 0;
    keepable = false;
}

bool PartFile::fail()
{
    lastError = errno;
    return false;
}
