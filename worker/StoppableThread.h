#pragma once

#include "WakeSignal.h"

#include <QThread>

#include <atomic>

// A worker thread that another thread can stop wherever it waits: stop()
// raises the interruption request and the wake descriptor that every socket
// wait of the worker watches (wakeFd()). The destructor of each subclass calls
// stopAndWait() first, so that run() has ended before any member it uses goes.
class StoppableThread : public QThread
{
    Q_OBJECT

public:
    explicit StoppableThread(QObject* parent = nullptr);
    ~StoppableThread() override;

    // Asks the work to end and wakes it; returns at once. A stopped thread
    // ends at once if it is started again.
    void stop();

protected:
    // The thread's work; returns once it is done or stopRequested().
    virtual void work() = 0;
    // Called by stop() on the stopping thread after the request is raised,
    // for a subclass that also waits on something other than wakeFd().
    virtual void wakeWork() {}

    // Stops, then waits until run() has ended.
    void stopAndWait();

    bool stopRequested() const { return isInterruptionRequested(); }
    int wakeFd() const { return wake.fd(); }

private:
    void run() final;

    WakeSignal wake;
    // Set as the last step of run() and read after wait(), so that the end of
    // run() is ordered before the object goes also for tools that cannot look
    // inside QThread::wait (ThreadSanitizer).
    std::atomic<bool> runEnded{false};
};
