#pragma once

#include "StoppableThread.h"

#include <atomic>
#include <functional>

// One job on a thread of its own, for work that may wait on a disk (a large
// history, a slow or hung file system) and must not hold its owner's thread.
// The job works on data of its own (copies of the owner's texts, an answer
// the owner reads only afterwards); jobEnded(), queued to the owner, is the
// last thing the thread does, and jobHasEnded() orders everything the job
// wrote before what the owner reads once it is true.
class JobThread : public StoppableThread
{
    Q_OBJECT

public:
    // True once stop() was asked: a job looks between its steps.
    using Stopped = std::function<bool()>;
    using Job = std::function<void(const Stopped& stopped)>;

    explicit JobThread(Job job, QObject* parent = nullptr);
    // Waits for the job: see abandon() for one that must not be waited for.
    ~JobThread() override;

    // Once true, the job is over and jobEnded() is sent or being sent.
    bool jobHasEnded() const { return ended.load(std::memory_order_acquire); }

    // Asks the job to stop and leaves the thread to itself: it tells nobody
    // and deletes itself once its job is over (at once when it is). The
    // caller has cut its own connections to it first. If the process ends
    // first, the thread ends with it.
    static void abandon(JobThread* thread);

    // How many there are, abandoned ones included.
    static int count() { return instances.load(); }

signals:
    void jobEnded();

protected:
    void work() override;

private:
    Job job;
    std::atomic<bool> ended{false};
    static std::atomic<int> instances;
};
