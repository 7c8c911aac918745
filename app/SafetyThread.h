#pragma once

#include "CopyFolders.h"
#include "CopySafety.h"
#include "SafetySnapshot.h"
#include "StoppableThread.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

// Takes snapshots of the folders (SafetySnapshot) on a thread of its own, one
// look at a time, so that a slow or blocking folder never holds the window.
// A request not begun yet gives way to a newer one: the newest look is the
// one that counts. The request goes in with its own copies of the texts, and
// each answer waits under the lock until the owner's thread takes it, told by
// a queued signal.
class SafetyThread : public StoppableThread
{
    Q_OBJECT

public:
    explicit SafetyThread(QObject* parent = nullptr);
    // Waits for the look in progress: see SafetyWorker for a look that does not end.
    ~SafetyThread() override;

    // Asks for a look at folders for recordings; ticket comes back with its
    // answer. Callable from any thread, before or after start().
    void ask(quint64 ticket, const CopyFolders& folders,
             const QList<CopySafety::Recording>& recordings,
             const SafetySnapshot::ArchiveRule& archive = SafetySnapshot::ArchiveRule());

    struct Answer
    {
        quint64 ticket = 0;
        SafetySnapshot snapshot;
    };
    // The oldest answer not taken yet; false when there is none.
    bool takeAnswer(Answer& answer);

    // How many there are, those left to end on their own included.
    static int count() { return instances.load(); }
    // Once true, workEnded() has been sent, or is being sent.
    bool workHasEnded() const { return ended.load(); }

signals:
    // An answer is waiting (takeAnswer), once per look.
    void answerReady();
    // The last thing the work does, stopped: for an owner that does not
    // wait, to delete it (the deletion still waits for run() to return).
    void workEnded();

protected:
    void work() override;
    void wakeWork() override;

private:
    struct Request
    {
        quint64 ticket = 0;
        CopyFolders folders;
        QList<CopySafety::Recording> recordings;
        SafetySnapshot::ArchiveRule archive;
    };

    // The next request, or false once the thread is asked to stop.
    bool next(Request& request);
    void lookUntilStopped();

    std::mutex mutex;
    std::condition_variable asked;
    std::optional<Request> pending;
    std::deque<Answer> answers;
    bool stopping = false;
    std::atomic<bool> ended{false};
    static std::atomic<int> instances;
};
