#include "JobThread.h"

#include <utility>

std::atomic<int> JobThread::instances{0};

JobThread::JobThread(Job work, QObject* parent) : StoppableThread(parent), job(std::move(work))
{
    ++instances;
}

JobThread::~JobThread()
{
    stopAndWait();
    --instances;
}

void JobThread::work()
{
    job([this] { return stopRequested(); });
    ended.store(true, std::memory_order_release);
    emit jobEnded();
}

void JobThread::abandon(JobThread* thread)
{
    thread->stop();
    // Not QThread::finished: that is sent after run(), where no thread
    // checker sees it ordered before the deletion.
    connect(thread, &JobThread::jobEnded, thread, &QObject::deleteLater);
    if (thread->jobHasEnded()) {
        // It sent jobEnded() before the connection, or is about to: the
        // deletion waits for run() to return.
        delete thread;
    }
}
