#include "SafetyWorker.h"

#include "SafetyThread.h"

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
    // Stuck in a read: it answers nobody, and goes once its run() is over.
    QObject::disconnect(thread, nullptr, this, nullptr);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) {
        delete thread;
    }
}

quint64 SafetyWorker::look(const QStringList& folders,
                           const QList<CopySafety::Recording>& recordings)
{
    if (thread == nullptr) {
        thread = new SafetyThread;
        connect(thread, &SafetyThread::answerReady, this, &SafetyWorker::takeAnswers);
        thread->start();
    }
    thread->ask(++lastTicket, folders, recordings);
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
