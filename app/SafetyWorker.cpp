#include "SafetyWorker.h"

#include "SafetyThread.h"
#include "Settings.h"

SafetyWorker::SafetyWorker(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<SafetySnapshot>();
}

SafetyWorker::~SafetyWorker()
{
    if (thread == nullptr) {
        return;
    }
    thread->stop();
    if (thread->wait(StopWaitMs)) {
        delete thread;
        return;
    }
    // Stuck in a read: it answers nobody, and goes once its work is over.
    // (Not QThread::finished: that is sent after run(), where no thread
    // checker sees it ordered before the deletion.)
    QObject::disconnect(thread, nullptr, this, nullptr);
    connect(thread, &SafetyThread::workEnded, thread, &QObject::deleteLater);
    if (thread->workHasEnded()) {
        delete thread; // it sent workEnded() before the connection, or is about to
    }
}

quint64 SafetyWorker::look(const CopyFolders& folders,
                           const QList<CopySafety::Recording>& recordings)
{
    if (thread == nullptr) {
        thread = new SafetyThread;
        connect(thread, &SafetyThread::answerReady, this, &SafetyWorker::takeAnswers);
        thread->start();
    }
    // Read here, on the window's thread: the look counts by the settings of now.
    const Settings set = Settings::current();
    SafetySnapshot::ArchiveRule archive;
    archive.counts = set.archiveCountsForSafe;
    archive.remote = set.archiveRemote;
    archive.rcloneConfig = set.archiveRcloneConfig;
    thread->ask(++lastTicket, folders, recordings, archive);
    return lastTicket;
}

void SafetyWorker::takeAnswers()
{
    SafetyThread::Answer answer;
    while (thread->takeAnswer(answer)) {
        answeredTicket = answer.ticket;
        emit answered(answer.ticket, answer.snapshot);
    }
}
