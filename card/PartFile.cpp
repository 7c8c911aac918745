#include "PartFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char NameLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int NameLetterCount = int(sizeof NameLetters) - 1;
// The process's file-creation mask decides the file's final permissions.
constexpr mode_t CreateMode = 0777;
// Longest name of a file in a folder (NAME_MAX on Linux file systems).
constexpr int FolderEntryBytes = 255;
// What the hidden name adds to the target's: a dot before it, one before
// the suffix, the suffix and ".part".
constexpr int HiddenNameExtraBytes = 1 + 1 + PartFile::SuffixLength + 5;

// Six letters give 26^6, about 309 million, names, so a clash is rare; createPrivate() still copes
// with one.
QString randomSuffix()
{
    QString suffix;
    for (int i = 0; i < PartFile::SuffixLength; ++i) {
        suffix += QLatin1Char(NameLetters[QRandomGenerator::global()->bounded(NameLetterCount)]);
    }
    return suffix;
}

} // namespace

PartFile::~PartFile()
{
    discard();
    if (fd >= 0) {
        ::close(fd);
    }
}

bool PartFile::create(const QString& folder, const QString& name)
{
    // A long card name leaves no room for the additions: its hidden file is
    // named by the suffix alone.
    const QString stem = QFile::encodeName(name).size() <= FolderEntryBytes - HiddenNameExtraBytes
                             ? name
                             : QString();
    for (int attempt = 0; attempt < NameTries; ++attempt) {
        const QByteArray candidate = QFile::encodeName(folder + QLatin1Char('.') + stem +
                                                       QLatin1Char('.') + randomSuffix() + ".part");
        fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, CreateMode);
        if (fd >= 0) {
            path = candidate;
            target = QFile::encodeName(folder + name);
            folderPath = QFile::encodeName(folder);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool PartFile::write(const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool PartFile::commit()
{
    if (path.isEmpty() || ::rename(path.constData(), target.constData()) != 0) {
        return false;
    }
    path.clear();
    committed = true;
    return true;
}

void PartFile::discard()
{
    if (committed) {
        return;
    }
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!path.isEmpty()) {
        ::unlink(path.constData());
        path.clear();
    }
}

bool PartFile::flushToDisk()
{
    if (!committed || fd < 0) {
        return true;
    }
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    fd = -1;
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return flushed;
}
