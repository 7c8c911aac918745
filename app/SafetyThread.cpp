/*
 * Runs looks at the folders one after another on a separate thread, with a single slot for the
 * waiting request and a queue for finished answers. ask() fills the slot and wakes next(), which
 * empties it for lookUntilStopped(). The mutex guards the slot, the queue and the stopping flag,
 * but is not held during a look, so asking does not wait for the disk. A look that ends after a
 * stop is dropped.
 */
#include "SafetyThread.h"

#include <utility>

namespace {
// Shares nothing with the texts of the window's thread.
QString ownCopy(const QString& text)
{
    // Building from characters and a length copies them; a plain assignment would share the buffer
    // and its reference count across threads.
    return QString(text.constData(), text.size());
}
} // namespace

std::atomic<int> SafetyThread::instances{0};

SafetyThread::SafetyThread(QObject* parent) : StoppableThread(parent)
{
    ++instances;
}

SafetyThread::~SafetyThread()
{
    // Stopped here and not left to the base class: the running work uses members and overrides
    // that are gone once this destructor ends.
    stopAndWait();
    --instances;
}

void SafetyThread::ask(quint64 ticket, const CopyFolders& folders,
                       const QList<CopySafety::Recording>& recordings,
                       const SafetySnapshot::ArchiveRule& archive)
{
    Request request;
    request.ticket = ticket;
    request.folders =
        CopyFolders::asSet(folders.downloadFolder(), folders.backupFolders()).detached();
    for (const CopySafety::Recording& recording : recordings) {
        CopySafety::Recording copy = recording;
        copy.name = ownCopy(recording.name);
        request.recordings << copy;
    }
    request.archive.counts = archive.counts;
    request.archive.remote = ownCopy(archive.remote);
    request.archive.rcloneConfig = ownCopy(archive.rcloneConfig);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Overwrites a request not begun: if tickets 4 and 5 are asked during look 3, only 5
        // follows.
        pending = std::move(request);
    }
    asked.notify_one();
}

bool SafetyThread::takeAnswer(Answer& answer)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (answers.empty()) {
        return false;
    }
    answer = std::move(answers.front());
    answers.pop_front();
    return true;
}

void SafetyThread::wakeWork()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock, so that a thread between its check and its sleep cannot miss the
        // wake-up.
        stopping = true;
        pending.reset();
    }
    asked.notify_all();
}

bool SafetyThread::next(Request& request)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is checked before sleeping too, so a request made before start() or during a
    // look is found without another notification.
    asked.wait(lock, [this] { return stopping || pending.has_value(); });
    if (stopping) {
        return false;
    }
    request = std::move(*pending);
    pending.reset();
    return true;
}

void SafetyThread::work()
{
    lookUntilStopped();
    // Set before the signal: an owner that connects to workEnded() first and then still reads
    // false is connected in time.
    ended = true;
    emit workEnded();
}

void SafetyThread::lookUntilStopped()
{
    for (;;) {
        Answer answer;
        {
            Request request;
            if (!next(request)) {
                return;
            }
            answer.ticket = request.ticket;
            answer.snapshot =
                SafetySnapshot::take(request.folders, request.recordings, request.archive);
            // The request's texts go here, before the answer is handed over.
        }
        if (stopRequested()) {
            return; // nobody is left to tell
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            answers.push_back(std::move(answer));
        }
        // Sent with the lock released: a slot called directly could otherwise lock the mutex again
        // in takeAnswer().
        emit answerReady();
    }
}
