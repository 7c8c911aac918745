/*
 * Resolves a relative path one name at a time, so that the kernel looks up a single name per call,
 * inside a folder already held by its descriptor. folder() and file() both go through walk(),
 * which starts from the descriptor of an opened top(). A failure comes back as an object without a
 * descriptor that carries the status and how far the walk got. Moving hands the descriptor on, so
 * that one object at a time closes it.
 */
#include "BeneathFile.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// O_NOFOLLOW guards only the last name of a path, which is why walk() passes single names.
// O_NONBLOCK lets the open of a FIFO return without waiting for a writer.
constexpr int OpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

int openAt(int from, const char* name, int flags)
{
    int fd;
    do {
        fd = ::openat(from, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool isKind(mode_t mode, bool folder)
{
    return folder ? S_ISDIR(mode) : S_ISREG(mode);
}
} // namespace

BeneathFile::~BeneathFile()
{
    close();
}

BeneathFile::BeneathFile(BeneathFile&& other) noexcept
    : descriptor(other.descriptor), status(other.status), failure(other.failure),
      at(std::move(other.at)), last(other.last), bytes(other.bytes)
{
    // Otherwise other's destructor would close the descriptor that now belongs here.
    other.descriptor = -1;
    other.status = Status::Failed;
}

BeneathFile& BeneathFile::operator=(BeneathFile&& other) noexcept
{
    // On a self-move, close() would drop the descriptor before it could be taken over.
    if (this != &other) {
        close();
        descriptor = other.descriptor;
        status = other.status;
        failure = other.failure;
        at = std::move(other.at);
        last = other.last;
        bytes = other.bytes;
        other.descriptor = -1;
        other.status = Status::Failed;
    }
    return *this;
}

void BeneathFile::close()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

BeneathFile BeneathFile::top(const QString& path)
{
    BeneathFile top;
    top.at = path;
    top.last = true;
    // O_DIRECTORY: whatever else stands there is refused before it is opened.
    top.descriptor = openAt(AT_FDCWD, QFile::encodeName(path).constData(),
                            (OpenFlags & ~O_NOFOLLOW) | O_DIRECTORY);
    if (top.descriptor < 0) {
        top.failure = errno;
        // ENOTDIR also covers a file standing in place of one of the parent folders.
        top.status = top.failure == ENOENT    ? Status::Missing
                     : top.failure == ENOTDIR ? Status::WrongKind
                                              : Status::Failed;
        return top;
    }
    top.status = Status::Opened;
    return top;
}

BeneathFile BeneathFile::folder(const BeneathFile& at, const QString& relative)
{
    return walk(at.descriptor, relative, true);
}

BeneathFile BeneathFile::file(const BeneathFile& at, const QString& relative)
{
    return walk(at.descriptor, relative, false);
}

BeneathFile BeneathFile::walk(int from, const QString& relative, bool wantFolder)
{
    BeneathFile result;
    // The starting folder was not opened; result keeps its default status, Failed.
    if (from < 0) {
        result.failure = EBADF;
        return result;
    }
    // "a//b/./c" gives a, b, c; an empty path or "." gives no names and is refused.
    QStringList names = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    names.removeAll(QStringLiteral("."));
    if (names.isEmpty()) {
        result.failure = EINVAL;
        return result;
    }
    BeneathFile current;
    for (int i = 0; i < names.size(); ++i) {
        // For the file "card/clip.mov", "card" must be a folder and only "clip.mov" a regular
        // file.
        result.last = i == names.size() - 1;
        const bool folder = !result.last || wantFolder;
        const QByteArray name = QFile::encodeName(names.at(i));
        result.at = names.mid(0, i + 1).join(QLatin1Char('/'));
        const int dir = i == 0 ? from : current.descriptor;
        // Looked at first, so that a device or a FIFO is never opened at all.
        struct stat st;
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            result.failure = errno;
            result.status = errno == ENOENT ? Status::Missing : Status::Failed;
            return result;
        }
        if (S_ISLNK(st.st_mode)) {
            result.status = Status::Link;
            return result;
        }
        if (!isKind(st.st_mode, folder)) {
            result.failure = folder ? ENOTDIR : EINVAL;
            result.status = Status::WrongKind;
            return result;
        }
        // Opened as looked at: what took its place since is still refused.
        BeneathFile next;
        next.descriptor = openAt(dir, name.constData(), OpenFlags | (folder ? O_DIRECTORY : 0));
        if (next.descriptor < 0) {
            result.failure = errno;
            result.status = errno == ELOOP     ? Status::Link
                            : errno == ENOTDIR ? Status::WrongKind
                            : errno == ENOENT  ? Status::Missing
                                               : Status::Failed;
            return result;
        }
        // The name may have been replaced since the first look, so kind and size are taken from
        // the open descriptor.
        if (::fstat(next.descriptor, &st) != 0) {
            result.failure = errno;
            return result;
        }
        if (!isKind(st.st_mode, folder)) {
            result.failure = folder ? ENOTDIR : EINVAL;
            result.status = Status::WrongKind;
            return result;
        }
        next.bytes = st.st_size;
        // The assignment closes the folder before it, so however deep the path, at most two
        // descriptors opened here are held at once.
        current = std::move(next);
    }
    // Taken over field by field: moving current into result would overwrite the at and last
    // already filled in.
    result.descriptor = current.descriptor;
    result.bytes = current.bytes;
    current.descriptor = -1;
    result.status = Status::Opened;
    result.failure = 0;
    return result;
}
