/*
 * Runs a batch's preparation on a thread of its own and hands the finished job back through
 * ready(). The setters store what start() passes to a new job. worker marks the preparation in
 * progress: start() sets it, and onEnded(), abandon() and stop() clear it.
 */
#include "BatchPreparer.h"

#include "BatchPreparation.h"
#include "JobThread.h"

#include <QThread>

#include <utility>

BatchPreparer::BatchPreparer(QObject* parent) : QObject(parent) {}

BatchPreparer::~BatchPreparer()
{
    stop();
}

void BatchPreparer::setCopyFolders(const CopyFolders& asSet)
{
    setting = asSet;
    lookAtSetting = true;
}

void BatchPreparer::setDiveFolder(const QString& folderTemplate,
                                  const FolderTemplate::Values& diveValues)
{
    diveTemplate = folderTemplate;
    values = diveValues;
}

void BatchPreparer::start(const QStringList& folders, const QVector<BatchFile>& files)
{
    auto job =
        std::make_shared<BatchPreparation>(setting, lookAtSetting, folders, files, freeSpace);
    job->setDiveFolder(diveTemplate, values);
    // The lambda holds a share of the job, so an abandoned run still has it after this object is
    // gone.
    auto* thread = new JobThread([job](const JobThread::Stopped& stopped) { job->run(stopped); });
    worker = thread;
    connect(thread, &JobThread::jobEnded, this, [this, thread, job] { onEnded(thread, job); });
    thread->start(QThread::InheritPriority);
}

void BatchPreparer::onEnded(JobThread* thread, const std::shared_ptr<BatchPreparation>& job)
{
    // Disconnecting does not recall a report already queued, so one from a thread given up since
    // is dropped here.
    if (thread != worker || !thread->jobHasEnded()) {
        return;
    }
    // Cleared before ready() goes out, so a slot finds preparing() false and may call start()
    // again.
    worker = nullptr;
    // Its one report is in; the deletion waits for run() to return.
    thread->deleteLater();
    emit ready(job);
}

void BatchPreparer::abandon()
{
    if (worker != nullptr) {
        disconnect(worker, nullptr, this, nullptr);
        JobThread::abandon(worker);
        worker = nullptr;
    }
}

void BatchPreparer::stop()
{
    if (worker != nullptr) {
        disconnect(worker, nullptr, this, nullptr);
        worker->stop();
        // Deleting a QThread that still runs would end the program, so only a finished one is
        // deleted here.
        if (worker->wait(StopWaitMs)) {
            delete worker;
        } else {
            JobThread::abandon(worker);
        }
        worker = nullptr;
    }
}
