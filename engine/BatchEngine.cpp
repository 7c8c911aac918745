#include "BatchEngine.h"

#include "BatchPreparation.h"
#include "DownloadFileThread.h"

#include <QDateTime>

#include <QThread>

#include <utility>

namespace {
// Pause of the owner's thread after each file, as between two requests.
constexpr unsigned long FilePauseUs = 200;
} // namespace

BatchEngine::BatchEngine(const QString& cameraAddress, int cameraPort, const QString& folder,
                         QObject* parent)
    : BatchEngine(cameraAddress, cameraPort, QStringList{folder}, parent)
{
}

BatchEngine::BatchEngine(const QString& cameraAddress, int cameraPort, const QStringList& folders,
                         QObject* parent)
    : QObject(parent), address(cameraAddress), port(cameraPort),
      givenFolders(folders.isEmpty() ? QStringList{QString()} : folders)
{
    steady.start();
    clock = [this] { return steady.elapsed(); };
    qRegisterMetaType<BatchOutcome>();
    qRegisterMetaType<BatchProgress>();
    qRegisterMetaType<ManifestHistory>();
    qRegisterMetaType<BatchRefusal>();
    preparer = new BatchPreparer(this);
    connect(preparer, &BatchPreparer::ready, this, &BatchEngine::onPrepared);
    commits = new BatchCommit(this);
    connect(commits, &BatchCommit::manifestNotWritten, this, &BatchEngine::manifestNotWritten);
    connect(commits, &BatchCommit::committed, this, &BatchEngine::end);
    progressReports = new BatchProgressReports([this] { return reportProgress(); }, this);
    wait = new CameraWait([this] { return now(); }, [this] { return transferring(); }, this);
    wait->setCamera(address, port);
    connect(wait, &CameraWait::waitingChanged, this, &BatchEngine::waitingChanged);
    connect(wait, &CameraWait::stillWaiting, this, &BatchEngine::scheduleProgress);
    connect(wait, &CameraWait::answered, this, &BatchEngine::goOn);
    connect(wait, &CameraWait::gaveUp, this, &BatchEngine::giveUp);
}

void BatchEngine::setClock(Clock steadyClock)
{
    clock = std::move(steadyClock);
}

BatchEngine::~BatchEngine()
{
    // The threads are children: each destructor stops its transfer, keeps
    // the part and reports nothing. Nobody is left to tell.
    for (auto it = threads.constBegin(); it != threads.constEnd(); ++it) {
        disconnect(it.key(), nullptr, this, nullptr);
    }
    disconnect(wait, nullptr, this, nullptr);
    preparer->stop();
    // What was verified so far stays recorded: generations being written
    // are waited for, and the rest are written now.
    if (commits->writing()) {
        commits->waitHere();
    } else if (isRunning) {
        BatchCommit::writeHere(destinations);
    }
}

void BatchEngine::setCamera(const QString& cameraAddress, int cameraPort)
{
    if (!isRunning) {
        address = cameraAddress;
        port = cameraPort;
        wait->setCamera(address, port);
    }
}

void BatchEngine::setFolders(const QStringList& folders)
{
    if (!isRunning) {
        givenFolders = folders.isEmpty() ? QStringList{QString()} : folders;
        destinations.clear();
        preparer->useFixedFolders();
    }
}

void BatchEngine::setCopyFolders(const CopyFolders& asSet)
{
    if (!isRunning) {
        preparer->setCopyFolders(asSet);
    }
}

void BatchEngine::setDiveFolder(const QString& folderTemplate, const FolderTemplate::Values& values)
{
    if (!isRunning) {
        preparer->setDiveFolder(folderTemplate, values);
    }
}

void BatchEngine::setReportContext(const BatchReport::Context& context)
{
    if (!isRunning) {
        commits->setContext(context);
    }
}

void BatchEngine::setReportWriter(BatchReport::Writer writer)
{
    if (!isRunning) {
        commits->setWriter(std::move(writer));
    }
}

void BatchEngine::setFolder(const QString& folder)
{
    QStringList now = folders();
    now[0] = folder;
    setFolders(now);
}

QStringList BatchEngine::folders() const
{
    return destinations.empty() ? givenFolders : BatchDestination::foldersOf(destinations);
}

QVector<BatchOutcome> BatchEngine::outcomes() const
{
    return BatchFileRecord::outcomesOf(records);
}

BatchFileRecord* BatchEngine::fileAt(int index)
{
    return index >= 0 && index < records.size() ? &records[index] : nullptr;
}

BatchDestination* BatchEngine::destinationAt(int folderIndex)
{
    return folderIndex >= 0 && std::size_t(folderIndex) < destinations.size()
               ? &destinations[std::size_t(folderIndex)]
               : nullptr;
}

bool BatchEngine::start(const QVector<BatchFile>& batch)
{
    if (isRunning || batch.isEmpty()) {
        return false;
    }
    records.clear();
    queue.clear();
    for (int i = 0; i < batch.size(); ++i) {
        records << BatchFileRecord::of(batch.at(i), i, givenFolders.size());
        queue << i;
    }
    shareDisk = false;
    found = CopyFolders();
    destinations.clear();
    dive.clear();
    commits->clear();
    startedAt = QDateTime::currentDateTime();
    startedMs = now();
    cursor = 0;
    reported = 0;
    active = -1;
    isCancelled = false;
    isRunning = true;
    wait->reset(now());
    progressReports->begin(wait->lastData());
    // The folders are looked at where a slow or hung disk holds no caller.
    preparer->start(givenFolders, batch);
    return true;
}

void BatchEngine::onPrepared(const std::shared_ptr<BatchPreparation>& job)
{
    if (job->refused()) {
        isRunning = false;
        emit refused(job->refusal());
        return;
    }
    found = job->found();
    destinations = job->takeDestinations();
    dive = job->diveFolder();
    // The report names the dive folder and its job as the preparation made them.
    commits->nameDive(dive, preparer->diveValues().job);
    const bool fetchKnown = job->toFetch().size() == records.size();
    for (int i = 0; i < records.size(); ++i) {
        records[i].intoFolders(int(destinations.size()));
        if (fetchKnown) {
            records[i].toFetch = job->toFetch().at(i);
        }
    }
    shareDisk = job->shareDisk();
    wait->begin(now());
    progressReports->restartSpeed(wait->lastData());
    emit prepared();
    if (shareDisk) {
        emit copiesOnOneDisk();
    }
    // Copies: a report may end the batch and its destinations with it.
    const auto unreadable = BatchDestination::unreadableOf(destinations);
    for (const auto& folder : unreadable) {
        emit manifestUnreadable(folder.first, folder.second);
    }
    // What an earlier offload holds safe is not fetched: it ends here, as
    // already there, saying where.
    const QVector<DiveIndex::Unreadable> beneath = job->unreadableBeneath();
    const QVector<QString> elsewhere = job->safeElsewhere();
    QVector<BatchOutcome> safeAlready;
    for (int i = 0; isRunning && i < records.size() && i < elsewhere.size(); ++i) {
        if (elsewhere.at(i).isEmpty()) {
            continue;
        }
        records[i].endSafeIn(elsewhere.at(i));
        queue.removeAll(i);
        safeAlready << records[i].outcome;
    }
    for (const DiveIndex::Unreadable& folder : beneath) {
        emit historyUnreadable(folder.folder, folder.history);
    }
    for (const BatchOutcome& outcome : safeAlready) {
        emit fileDone(outcome);
    }
    // A report above may have cancelled the batch.
    if (!isRunning) {
        return;
    }
    if (isCancelled || queue.isEmpty()) {
        finish();
        return;
    }
    startNext();
}

void BatchEngine::startNext()
{
    active = queue.at(cursor);
    ++cursor;
    wait->fileStarts(active);
    BatchFileRecord& record = records[active];
    ++record.tries;
    // A second try counts its speed from its own first report.
    record.reportedOnce = false;
    const BatchFile& file = record.file;
    auto* thread = new DownloadFileThread(address, port, folders(), this);
    thread->fileName = file.name;
    thread->cameraSize = file.size;
    thread->recordedAt = file.recorded;
    thread->recorded = BatchDestination::recordedOf(destinations);
    thread->options = transferOptions;
    threads.insert(thread, active);
    connect(thread, &DownloadFileThread::updateDownloadFileProgress, this,
            &BatchEngine::onProgress);
    connect(thread, &DownloadFileThread::downloadFileFinished, this, &BatchEngine::onTransferOver);
    connect(thread, &DownloadFileThread::downloadFileOutcome, this,
            [this, thread] { onOutcome(thread, thread->takeReport()); });
    // A finished thread object goes at once: each holds descriptors, and a
    // long session would otherwise keep one per file it ever fetched. Its last
    // signal is the outcome, which a stored file sends once it is flushed to
    // disk, after the batch has moved on; the destructor waits for run() to
    // return, which follows at once. (Not QThread::finished: that is emitted
    // after run(), where the ordering with the deletion is visible to no
    // thread checker.)
    connect(thread, &DownloadFileThread::downloadFileOutcome, thread, &QObject::deleteLater);
    emit fileStarted(active);
    thread->start(QThread::InheritPriority);
    scheduleProgress();
}

int BatchEngine::indexOf(QObject* thread) const
{
    return threads.value(thread, -1);
}

// The camera's part of a file is over: the next file may start while this
// one is still being flushed to disk.
void BatchEngine::onTransferOver()
{
    const int index = indexOf(sender());
    if (index < 0 || index != active) {
        return;
    }
    active = -1;
    // The camera went away: nothing more starts until it answers, and this
    // file goes on from where it stopped (its outcome comes next).
    if (!isCancelled && static_cast<DownloadFileThread*>(sender())->lostCamera()) {
        wait->lostBy(sender());
        return;
    }
    emit transferOver(index);
    if (!isCancelled && cursor < queue.size()) {
        startNext();
    } else if (reported == cursor) {
        finish();
    }
    QThread::usleep(FilePauseUs);
}

void BatchEngine::onOutcome(QObject* thread, const FileReport& report)
{
    const int index = indexOf(thread);
    threads.remove(thread);
    BatchFileRecord* record = fileAt(index);
    if (record == nullptr || record->outcome.name != report.cardName) {
        return;
    }
    for (int i = 0; i < report.copies.size(); ++i) {
        const CopyReport& copy = report.copies.at(i);
        BatchDestination* destination = destinationAt(i);
        if (copy.verified && destination != nullptr) {
            destination->record(copy, report.bytes);
        }
        record->takeCopy(i, copy);
    }
    if (wait->takeLost(thread) && !isCancelled) {
        // The same try goes on once the camera answers.
        --cursor;
        --record->tries;
        startWaiting(record->lostWith(report));
        return;
    }
    ++reported;
    if (!record->end(report, !isCancelled)) {
        // Fetched again after the transfer in progress, if any.
        queue << index;
        if (active < 0) {
            startNext();
        }
        return;
    }
    emit fileDone(record->outcome);
    if (active < 0 && (isCancelled || cursor == queue.size()) && reported == cursor) {
        finish();
    } else {
        scheduleProgress();
    }
}

void BatchEngine::onProgress(qint64 bytes, qint64 total)
{
    const int index = indexOf(sender());
    BatchFileRecord* record = fileAt(index);
    if (record == nullptr) {
        return;
    }
    const bool came = bytes > record->received;
    const qint64 moved = record->progressed(bytes, total);
    if (came) {
        wait->dataCame(now());
        if (moved > 0) {
            progressReports->moved(moved, wait->lastData());
        }
        wait->update();
    }
    emit fileProgress(index, bytes, total);
    scheduleProgress();
}

void BatchEngine::cancel()
{
    // Once the generations are being written there is nothing left to stop.
    if (!isRunning || isCancelled || commits->writing()) {
        return;
    }
    isCancelled = true;
    if (preparer->preparing()) {
        // Nothing started: the batch ends now, whatever the disk still holds
        // the preparation in.
        preparer->abandon();
        finish();
        return;
    }
    for (auto it = threads.constBegin(); it != threads.constEnd(); ++it) {
        if (it.value() == active) {
            static_cast<DownloadFileThread*>(it.key())->cancel();
        }
    }
    const bool wasWaiting = wait->probing();
    if (wasWaiting) {
        // The file waited for keeps its part for a resume, as a cut transfer.
        wait->stopProbing();
        BatchOutcome& item = records[queue.at(cursor)].outcome;
        item.result = DownloadOutcome::Cancelled;
        ++cursor;
        ++reported;
        emit fileDone(item);
    }
    // A file waiting to be fetched again ends with how its last try ended.
    for (int k = cursor; k < queue.size(); ++k) {
        BatchFileRecord& record = records[queue.at(k)];
        BatchOutcome& item = record.outcome;
        if (record.tries > 0 && item.result == BatchOutcome::Pending) {
            item.result = DownloadOutcome::Failed;
            emit fileDone(item);
        }
    }
    if (wasWaiting && reported == cursor) {
        finish();
        return;
    }
    scheduleProgress();
}

void BatchEngine::finish()
{
    if (commits->writing()) {
        return;
    }
    progressReports->stop();
    wait->finish();
    // The folders and their locks stay the batch's until its end; what they
    // read and record goes to the worker, and the batch is over once the
    // generations are written.
    if (!commits->start(destinations, reportOf(QDateTime::currentDateTime()))) {
        end();
    }
}

BatchReport BatchEngine::reportOf(const QDateTime& ended) const
{
    BatchReport report;
    report.context = commits->context();
    report.camera = QStringLiteral("%1:%2").arg(address).arg(port);
    report.folders = folders();
    for (const BatchDestination& destination : destinations) {
        report.recording << (!destination.folder.isEmpty() && destination.manifest.usable());
    }
    report.started = startedAt;
    report.ended = ended;
    report.bytes = progress().done;
    report.elapsedMs = qMax<qint64>(0, now() - startedMs);
    report.cancelled = isCancelled;
    for (const BatchFileRecord& record : records) {
        report.files << record.file;
        report.outcomes << record.outcome;
    }
    report.shareDisk = shareDisk;
    return report;
}

void BatchEngine::end()
{
    for (BatchDestination& destination : destinations) {
        destination.lock.reset();
    }
    isRunning = false;
    wait->end();
    emit finished();
}

void BatchEngine::startWaiting(const BatchOutcome& lost)
{
    wait->startProbing(lost);
    scheduleProgress();
}

void BatchEngine::goOn(bool again)
{
    if (again) {
        startNext();
        return;
    }
    // Its transfers break for a reason of their own: it fails, the rest go on.
    BatchOutcome& item = records[queue.at(cursor)].outcome;
    item = wait->lostOutcome();
    ++cursor;
    ++reported;
    emit fileDone(item);
    next();
}

void BatchEngine::next()
{
    if (cursor < queue.size()) {
        startNext();
    } else if (reported == cursor) {
        finish();
    } else {
        scheduleProgress();
    }
}

void BatchEngine::giveUp()
{
    for (int k = cursor; k < queue.size(); ++k) {
        BatchOutcome& item = records[queue.at(k)].outcome;
        item.result = DownloadOutcome::Failed;
        item.reason = DownloadOutcome::CameraGone;
        item.detail = wait->timing.limitMs;
        item.otherDetail = 0;
        ++reported;
        emit fileDone(item);
    }
    cursor = queue.size();
    next();
}

void BatchEngine::scheduleProgress()
{
    progressReports->schedule();
}

bool BatchEngine::reportProgress()
{
    if (!isRunning) {
        return false;
    }
    emit progressed(progress());
    return true;
}

BatchProgress BatchEngine::progress() const
{
    if (records.isEmpty()) {
        return BatchProgress();
    }
    // While it waits, cursor is back on the file waited for.
    int current = cursor > 0 ? queue.at(cursor - 1) : 0;
    if (active >= 0) {
        current = active;
    } else if (wait->probing()) {
        current = queue.at(cursor);
    }
    BatchProgress now =
        progressReports->of(records, current, isRunning && wait->waiting(), this->now());
    now.preparing = preparer->preparing();
    now.cancelling = isCancelled;
    now.sinceDataMs = wait->sinceData();
    return now;
}
