#include "BatchEngine.h"

#include "BatchPreparation.h"
#include "CameraProbe.h"
#include "DownloadFileThread.h"
#include "JobThread.h"

#include <QDateTime>
#include <QDebug>
#include <QPair>

#include <QThread>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {
// Pause of the owner's thread after each file, as between two requests.
constexpr unsigned long FilePauseUs = 200;
// Tries of a file whose copy reads back other than what came in.
constexpr int MaxTries = 2;

// A copy stored or checked by an earlier try of the file outranks what a
// later try finds: that try sees the batch's own copy as recorded.
int rankOf(DownloadOutcome::CopyState state)
{
    switch (state) {
    case DownloadOutcome::Stored:
    case DownloadOutcome::Checked:
        return 2;
    case DownloadOutcome::Recorded:
        return 1;
    default:
        return 0;
    }
}
} // namespace

// The generations of a batch's end, written on a worker: each folder's
// manifest with its entries, and what could not be written. The histories
// and the records read at the start go with it and are let go there too:
// freeing a history near the size bound takes a while of its own.
struct BatchEngine::Commit
{
    struct Failure
    {
        QString folder;
        QString file;
        int error = 0;
    };
    QStringList folders;
    QVector<ManifestFolder> manifests;
    QVector<ManifestFolder> read;
    QVector<RecordedCopies> known;
    QDateTime now;
    QVector<Failure> failures;

    void run()
    {
        for (int i = 0; i < manifests.size(); ++i) {
            if (!manifests[i].commit(now)) {
                failures.push_back(
                    {folders.at(i), manifests.at(i).writeFile(), manifests.at(i).writeError()});
            }
        }
        manifests.clear();
        read.clear();
        known.clear();
    }
};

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
    progressTimer = new QTimer(this);
    progressTimer->setSingleShot(true);
    // A coarse timer may fire early, and the limit is four reports a second.
    progressTimer->setTimerType(Qt::PreciseTimer);
    connect(progressTimer, &QTimer::timeout, this, &BatchEngine::reportProgress);
    probeTimer = new QTimer(this);
    connect(probeTimer, &QTimer::timeout, this, &BatchEngine::probe);
    tickTimer = new QTimer(this);
    connect(tickTimer, &QTimer::timeout, this, &BatchEngine::tick);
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
    if (runningProbe != nullptr) {
        disconnect(runningProbe, nullptr, this, nullptr);
    }
    if (preparer != nullptr) {
        disconnect(preparer, nullptr, this, nullptr);
        preparer->stop();
        if (preparer->wait(StopWaitMs)) {
            delete preparer;
        } else {
            JobThread::abandon(preparer);
        }
        preparer = nullptr;
    }
    // What was verified so far stays recorded: generations being written
    // are waited for, and the rest are written now.
    if (committer != nullptr) {
        disconnect(committer, nullptr, this, nullptr);
        delete committer;
        committer = nullptr;
    } else if (isRunning) {
        commitManifestsHere();
    }
}

void BatchEngine::setCamera(const QString& cameraAddress, int cameraPort)
{
    if (!isRunning) {
        address = cameraAddress;
        port = cameraPort;
    }
}

void BatchEngine::setFolders(const QStringList& folders)
{
    if (!isRunning) {
        givenFolders = folders.isEmpty() ? QStringList{QString()} : folders;
        destinations.clear();
        lookAtSetting = false;
    }
}

void BatchEngine::setCopyFolders(const CopyFolders& asSet)
{
    if (!isRunning) {
        setting = asSet;
        lookAtSetting = true;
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
    if (destinations.empty()) {
        return givenFolders;
    }
    QStringList names;
    for (const BatchDestination& destination : destinations) {
        names << destination.folder;
    }
    return names;
}

QVector<BatchOutcome> BatchEngine::outcomes() const
{
    QVector<BatchOutcome> all;
    all.reserve(records.size());
    for (const BatchFileRecord& record : records) {
        all << record.outcome;
    }
    return all;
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

QVector<RecordedCopies> BatchEngine::recordedCopies() const
{
    QVector<RecordedCopies> known;
    for (const BatchDestination& destination : destinations) {
        known << destination.known;
    }
    return known;
}

bool BatchEngine::start(const QVector<BatchFile>& batch)
{
    if (isRunning || batch.isEmpty()) {
        return false;
    }
    records.clear();
    queue.clear();
    for (int i = 0; i < batch.size(); ++i) {
        BatchFileRecord record;
        record.file = batch.at(i);
        record.outcome.index = i;
        record.outcome.name = batch.at(i).name;
        record.outcome.folderCount = givenFolders.size();
        record.outcome.copies.resize(record.outcome.folderCount);
        records << record;
        queue << i;
    }
    shareDisk = false;
    found = CopyFolders();
    destinations.clear();
    cursor = 0;
    reported = 0;
    active = -1;
    isCancelled = false;
    isRunning = true;
    isPreparing = true;
    wait = BatchWait();
    lastData = now();
    rate.restart(lastData);
    progressShown.invalidate();
    // The folders are looked at where a slow or hung disk holds no caller.
    auto job =
        std::make_shared<BatchPreparation>(setting, lookAtSetting, givenFolders, batch, freeSpace);
    auto* thread = new JobThread([job](const JobThread::Stopped& stopped) { job->run(stopped); });
    preparer = thread;
    connect(thread, &JobThread::jobEnded, this, [this, thread, job] { onPrepared(thread, job); });
    thread->start(QThread::InheritPriority);
    return true;
}

void BatchEngine::onPrepared(JobThread* thread, const std::shared_ptr<BatchPreparation>& job)
{
    if (thread != preparer || !thread->jobHasEnded()) {
        return;
    }
    preparer = nullptr;
    // Its one report is in; the deletion waits for run() to return.
    thread->deleteLater();
    isPreparing = false;
    if (job->refused()) {
        isRunning = false;
        emit refused(job->refusal());
        return;
    }
    found = job->found();
    destinations = job->takeDestinations();
    const bool fetchKnown = job->toFetch().size() == records.size();
    for (int i = 0; i < records.size(); ++i) {
        BatchOutcome& outcome = records[i].outcome;
        outcome.folderCount = int(destinations.size());
        outcome.copies = QVector<BatchOutcome::Copy>(outcome.folderCount);
        if (fetchKnown) {
            records[i].toFetch = job->toFetch().at(i);
        }
    }
    shareDisk = job->shareDisk();
    lastData = now();
    rate.restart(lastData);
    tickTimer->start(TickMs);
    emit prepared();
    if (shareDisk) {
        emit copiesOnOneDisk();
    }
    // Copies: a report may end the batch and its destinations with it.
    QVector<QPair<QString, ManifestHistory>> unreadable;
    for (const BatchDestination& destination : destinations) {
        if (!destination.folder.isEmpty() && !destination.manifest.usable()) {
            unreadable.push_back({destination.folder, destination.manifest.history()});
        }
    }
    for (const auto& folder : unreadable) {
        emit manifestUnreadable(folder.first, folder.second);
    }
    // A report above may have cancelled the batch.
    if (!isRunning) {
        return;
    }
    if (isCancelled) {
        finish();
        return;
    }
    startNext();
}

void BatchEngine::abandonPreparation()
{
    disconnect(preparer, nullptr, this, nullptr);
    JobThread::abandon(preparer);
    preparer = nullptr;
    isPreparing = false;
}

void BatchEngine::startNext()
{
    active = queue.at(cursor);
    ++cursor;
    if (active != wait.retriedIndex) {
        wait.answeredRetries = 0;
        wait.retriedIndex = active;
    }
    BatchFileRecord& record = records[active];
    ++record.tries;
    // A second try counts its speed from its own first report.
    record.reportedOnce = false;
    const BatchFile& file = record.file;
    auto* thread = new DownloadFileThread(address, port, folders(), this);
    thread->fileName = file.name;
    thread->cameraSize = file.size;
    thread->recordedAt = file.recorded;
    thread->recorded = recordedCopies();
    thread->options = transferOptions;
    threads.insert(thread, active);
    connect(thread, &DownloadFileThread::updateDownloadFileProgress, this,
            &BatchEngine::onProgress);
    connect(thread, &DownloadFileThread::downloadFileFinished, this, &BatchEngine::onTransferOver);
    connect(thread, &DownloadFileThread::downloadFileOutcome, this, &BatchEngine::onOutcome);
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
        wait.lostThread = sender();
        updateWaiting();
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

void BatchEngine::onOutcome(const FileReport& report)
{
    QObject* thread = sender();
    const int index = indexOf(thread);
    threads.remove(thread);
    BatchFileRecord* record = fileAt(index);
    if (record == nullptr || record->outcome.name != report.cardName) {
        return;
    }
    for (int i = 0; i < report.copies.size(); ++i) {
        takeCopy(*record, i, report.copies.at(i), report.bytes);
    }
    if (thread == wait.lostThread) {
        wait.lostThread = nullptr;
        if (!isCancelled) {
            BatchOutcome& lost = wait.lostOutcome;
            lost = record->outcome;
            static_cast<DownloadOutcome::Ending&>(lost) = report.outcome;
            lost.localName = report.localName;
            // The same try goes on once the camera answers.
            --cursor;
            --record->tries;
            startWaiting();
            return;
        }
    }
    ++reported;
    const int verified = record->verifiedBefore | report.verifiedFolders;
    BatchOutcome& item = record->outcome;
    static_cast<DownloadOutcome::Ending&>(item) = report.outcome;
    item.localName = report.localName;
    item.hash = report.hash;
    item.verifiedFolders = verified;
    if (item.reason == DownloadOutcome::CopyDiffers && record->tries < MaxTries && !isCancelled) {
        // Not over: the copy that differs is gone; the verified ones stay,
        // and the next try finds them there and fetches only for the others.
        item.result = BatchOutcome::Pending;
        record->verifiedBefore = verified;
        queue << index;
        if (active < 0) {
            startNext();
        }
        return;
    }
    // The main copy verified in an earlier try of this batch was downloaded
    // now, not before.
    if (item.result == DownloadOutcome::AlreadyDownloaded && (record->verifiedBefore & 1) != 0) {
        item.result = DownloadOutcome::Downloaded;
    }
    emit fileDone(item);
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
    // The first report of a file may carry what an earlier try left on disk:
    // only what moves from then on counts for the speed.
    if (bytes > record->received) {
        lastData = now();
        if (record->reportedOnce) {
            rate.add(bytes - record->received, lastData);
        }
        updateWaiting();
    }
    record->reportedOnce = true;
    // A file thought held in every folder that is fetched after all (a copy
    // read back changed) counts from here on.
    record->toFetch = true;
    record->received = bytes;
    if (total > 0) {
        record->file.size = total;
    }
    emit fileProgress(index, bytes, total);
    scheduleProgress();
}

void BatchEngine::cancel()
{
    // Once the generations are being written there is nothing left to stop.
    if (!isRunning || isCancelled || committer != nullptr) {
        return;
    }
    isCancelled = true;
    if (isPreparing) {
        // Nothing started: the batch ends now, whatever the disk still holds
        // the preparation in.
        abandonPreparation();
        finish();
        return;
    }
    for (auto it = threads.constBegin(); it != threads.constEnd(); ++it) {
        if (it.value() == active) {
            static_cast<DownloadFileThread*>(it.key())->cancel();
        }
    }
    const bool wasWaiting = wait.probing;
    if (wait.probing) {
        // The file waited for keeps its part for a resume, as a cut transfer.
        stopWaiting();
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

void BatchEngine::takeCopy(BatchFileRecord& record, int folderIndex, const CopyReport& report,
                           qint64 bytes)
{
    BatchDestination* destination = destinationAt(folderIndex);
    if (report.verified && destination != nullptr && !destination->folder.isEmpty()) {
        recordCopy(*destination, report, bytes);
    }
    if (folderIndex >= record.outcome.copies.size()) {
        return;
    }
    BatchOutcome::Copy& copy = record.outcome.copies[folderIndex];
    if (rankOf(report.state) > rankOf(copy.state) || copy.state == DownloadOutcome::NoCopy) {
        copy.state = report.state;
        copy.localName = report.localName;
    }
    if (copy.changed.isEmpty()) {
        copy.changed = report.changed;
    }
    if (report.state == DownloadOutcome::Stored || report.state == DownloadOutcome::Checked) {
        record.toFetch = true;
    }
}

void BatchEngine::recordCopy(BatchDestination& destination, const CopyReport& copy, qint64 bytes)
{
    // A copy stored by an earlier try of this batch keeps its original entry.
    if (copy.again && destination.recordedNow.contains(copy.localName)) {
        return;
    }
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(copy.modifiedMs);
    const QDateTime now = QDateTime::currentDateTime();
    const ManifestRecord::Action action =
        copy.again ? ManifestRecord::Action::Verified : ManifestRecord::Action::Original;
    if (!destination.manifest.record(copy.localName, bytes, modified, copy.xxh64, action, now)) {
        return;
    }
    destination.recordedNow.insert(copy.localName);
    // The entry as the manifest took it: this batch's, found first.
    destination.known.add(*destination.manifest.recordOf(copy.localName));
}

void BatchEngine::commitManifestsHere()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (BatchDestination& destination : destinations) {
        ManifestFolder& manifest = destination.manifest;
        if (!destination.folder.isEmpty() && manifest.usable() && manifest.pending() > 0) {
            manifest.commit(now);
        }
        manifest = ManifestFolder();
    }
}

void BatchEngine::finish()
{
    if (committer != nullptr) {
        return;
    }
    progressTimer->stop();
    tickTimer->stop();
    stopWaiting();
    auto job = std::make_shared<Commit>();
    job->now = QDateTime::currentDateTime();
    // The folders and their locks stay the batch's until its end; what they
    // read and record goes to the worker.
    for (BatchDestination& destination : destinations) {
        const ManifestFolder& manifest = destination.manifest;
        if (!destination.folder.isEmpty() && manifest.usable() && manifest.pending() > 0) {
            job->folders << destination.folder;
            job->manifests << manifest;
        }
        job->read << std::exchange(destination.manifest, ManifestFolder());
        job->known << std::exchange(destination.known, RecordedCopies());
    }
    if (job->manifests.isEmpty() && job->read.isEmpty()) {
        end();
        return;
    }
    // The generations' writes and flushes wait on the disk: on a worker,
    // and the batch is over once they are done.
    auto* thread = new JobThread([job](const JobThread::Stopped&) { job->run(); });
    committer = thread;
    connect(thread, &JobThread::jobEnded, this, [this, thread, job] { onCommitted(thread, job); });
    thread->start(QThread::InheritPriority);
}

void BatchEngine::onCommitted(JobThread* thread, const std::shared_ptr<Commit>& job)
{
    if (thread != committer || !thread->jobHasEnded()) {
        return;
    }
    committer = nullptr;
    thread->deleteLater();
    for (const Commit::Failure& failure : job->failures) {
        emit manifestNotWritten(failure.folder, failure.file, failure.error);
    }
    end();
}

void BatchEngine::end()
{
    for (BatchDestination& destination : destinations) {
        destination.lock.reset();
    }
    isRunning = false;
    updateWaiting();
    emit finished();
}

bool BatchEngine::isWaiting() const
{
    return wait.probing || wait.lostThread != nullptr ||
           (active >= 0 && !isCancelled && now() - lastData >= stallMs);
}

void BatchEngine::startWaiting()
{
    wait.probing = true;
    wait.cameraWasAway = false;
    updateWaiting();
    // At once: a camera that broke one connection may well take the next.
    probe();
    probeTimer->start(probeIntervalMs);
    scheduleProgress();
}

void BatchEngine::stopWaiting()
{
    probeTimer->stop();
    if (runningProbe != nullptr) {
        disconnect(runningProbe, nullptr, this, nullptr);
        delete runningProbe;
        runningProbe = nullptr;
    }
    wait.probing = false;
}

void BatchEngine::updateWaiting()
{
    const bool waiting = isRunning && isWaiting();
    if (waiting == wait.shown) {
        return;
    }
    wait.shown = waiting;
    qDebug() << (waiting ? "BatchEngine waiting for the camera" : "BatchEngine data again");
    emit waitingChanged(waiting);
}

void BatchEngine::probe()
{
    if (runningProbe != nullptr) {
        return;
    }
    if (now() - lastData >= waitLimitMs) {
        giveUp();
        return;
    }
    runningProbe = new CameraProbe(address, port, qMin(probeAnswerMs, probeIntervalMs), this);
    connect(runningProbe, &CameraProbe::probed, this, &BatchEngine::onProbed);
    runningProbe->start();
}

void BatchEngine::onProbed(bool answered)
{
    if (sender() != runningProbe) {
        return;
    }
    // Its one report is in; the destructor waits for run() to return.
    runningProbe->deleteLater();
    runningProbe = nullptr;
    if (!wait.probing) {
        return;
    }
    if (!answered) {
        wait.cameraWasAway = true;
        if (now() - lastData >= waitLimitMs) {
            giveUp();
        }
        return;
    }
    goOn();
}

void BatchEngine::goOn()
{
    // Gone and back counts as no fault of the file's; a camera that answered
    // at once yet broke the transfer does.
    if (wait.cameraWasAway) {
        wait.answeredRetries = 0;
    } else {
        ++wait.answeredRetries;
    }
    stopWaiting();
    if (wait.answeredRetries <= MaxAnsweredRetries) {
        startNext();
        return;
    }
    // Its transfers break for a reason of their own: it fails, the rest go on.
    BatchOutcome& item = records[queue.at(cursor)].outcome;
    item = wait.lostOutcome;
    ++cursor;
    ++reported;
    emit fileDone(item);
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
    stopWaiting();
    for (int k = cursor; k < queue.size(); ++k) {
        BatchOutcome& item = records[queue.at(k)].outcome;
        item.result = DownloadOutcome::Failed;
        item.reason = DownloadOutcome::CameraGone;
        item.detail = waitLimitMs;
        item.otherDetail = 0;
        ++reported;
        emit fileDone(item);
    }
    cursor = queue.size();
    if (reported == cursor) {
        finish();
    } else {
        scheduleProgress();
    }
}

void BatchEngine::tick()
{
    updateWaiting();
    if (wait.shown) {
        scheduleProgress();
    }
}

void BatchEngine::scheduleProgress()
{
    if (progressTimer->isActive()) {
        return;
    }
    const qint64 since = progressShown.isValid() ? progressShown.elapsed() : ProgressIntervalMs;
    if (since >= ProgressIntervalMs) {
        reportProgress();
    } else {
        progressTimer->start(int(ProgressIntervalMs - since));
    }
}

void BatchEngine::reportProgress()
{
    if (!isRunning) {
        return;
    }
    emit progressed(progress());
    // Counted from when the report went out, however late this ran.
    progressShown.start();
}

BatchProgress BatchEngine::progress() const
{
    BatchProgress now;
    now.count = records.size();
    if (records.isEmpty()) {
        return now;
    }
    for (const BatchFileRecord& record : records) {
        // What every folder holds already is not the batch's to fetch.
        if (!record.toFetch) {
            continue;
        }
        // The information's 0 is no size: what came in counts then.
        const qint64 size = record.file.size > 0 ? record.file.size : record.received;
        now.total += size;
        now.done += record.outcome.stored() ? size : qMin(record.received, size);
    }
    // While it waits, cursor is back on the file waited for.
    if (active >= 0) {
        now.current = active;
    } else if (wait.probing) {
        now.current = queue.at(cursor);
    } else {
        now.current = cursor > 0 ? queue.at(cursor - 1) : 0;
    }
    now.name = records.at(now.current).outcome.name;
    now.preparing = isPreparing;
    now.cancelling = isCancelled;
    now.sinceDataMs = qMax<qint64>(0, this->now() - lastData);
    now.waiting = isRunning && isWaiting();
    if (now.waiting) {
        return now;
    }
    now.bytesPerSecond = rate.bytesPerSecond(this->now());
    if (now.bytesPerSecond >= MinUsefulSpeed) {
        now.secondsLeft =
            qint64(std::ceil(double(qMax<qint64>(0, now.total - now.done)) / now.bytesPerSecond));
    }
    return now;
}
