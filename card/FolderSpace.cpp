/*
 * Asks statvfs about the nearest existing directory at or above the folder, unless a test value
 * held in the atomics answers first.
 */
#include "FolderSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/statvfs.h>

namespace {
// Negative means no override, so 0 can stand for a full disk.
std::atomic<qint64> testAvailable{-1};
std::atomic<int> testDelayMs{0};
} // namespace

void FolderSpace::setDelayForTests(int ms)
{
    testDelayMs.store(ms);
}

void FolderSpace::setAvailableForTests(qint64 availableBytes)
{
    testAvailable.store(availableBytes);
}

qint64 FolderSpace::available(const QString& folder)
{
    if (testDelayMs.load() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(testDelayMs.load()));
    }
    if (testAvailable.load() >= 0) {
        return testAvailable.load();
    }
    QString path = QDir::cleanPath(folder);
    // With only "/a" there, "/a/b/c" becomes "/a/b", then "/a".
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        // The root is its own parent; without this check the loop would never end.
        if (parent == path) {
            return -1;
        }
        path = parent;
    }
    struct statvfs fs;
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &fs) != 0) {
        return -1;
    }
    // f_bavail counts blocks of f_frsize bytes; both are widened before multiplying.
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}
