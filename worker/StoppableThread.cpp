/*
 * Runs a subclass's work() on its own thread and lets another thread end it.
 */
#include "StoppableThread.h"

StoppableThread::StoppableThread(QObject* parent) : QThread(parent) {}

StoppableThread::~StoppableThread()
{
    stopAndWait();
}

void StoppableThread::stop()
{
    // The request goes first, so a woken wait already finds stopRequested() true.
    requestInterruption();
    wake.raise();
    wakeWork();
}

void StoppableThread::stopAndWait()
{
    stop();
    wait();
    (void)runEnded.load(std::memory_order_acquire);
}

void StoppableThread::run()
{
    work();
    runEnded.store(true, std::memory_order_release);
}
