/*
 * Runs one ArchiveRun on a worker thread, from private copies of the settings. The result is
 * stored under the mutex before ended() is emitted, so whoever receives that signal finds it ready
 * in takeOutcome().
 */
#include "ArchiveThread.h"

#include "ArchiveRun.h"
#include "Rclone.h"

#include <utility>

namespace {
// Shares nothing with the texts of the window's thread.
QString ownCopy(const QString& text)
{
    // Building from pointer and length allocates a new buffer; a plain QString copy would share
    // the reference-counted one.
    return QString(text.constData(), text.size());
}
} // namespace

ArchiveThread::ArchiveThread(const QString& root, const QString& remote,
                             const QString& rcloneConfig, const QString& bwlimit, QObject* parent)
    : StoppableThread(parent), root(ownCopy(root)), remote(ownCopy(remote)),
      rcloneConfig(ownCopy(rcloneConfig)), bwlimit(ownCopy(bwlimit))
{
}

ArchiveThread::~ArchiveThread()
{
    // Waits here because work() uses this class's members, which are destroyed before the base
    // destructor runs.
    stopAndWait();
}

ArchiveOutcome ArchiveThread::takeOutcome()
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(outcome);
}

void ArchiveThread::work()
{
    ArchiveRun run(root, remote, Rclone(rcloneConfig, bwlimit));
    run.setStopped([this] { return stopRequested(); });
    run.setProgressed([this](const ArchiveRun::Progress& progress) {
        emit progressed(progress.done, progress.total, progress.file);
    });
    ArchiveOutcome result = run.run();
    {
        std::lock_guard<std::mutex> lock(mutex);
        outcome = std::move(result);
    }
    emit ended();
}
