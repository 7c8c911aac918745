#include "BatchEngine.h"

#include "DownloadFileThread.h"
#include "DownloadTarget.h"
#include "FolderSpace.h"
#include "PartFile.h"

#include <QFileInfo>

#include <QThread>
#include <QTimer>

#include <cmath>

namespace {
// Pause of the owner's thread after each file, as between two requests.
constexpr unsigned long FilePauseUs = 200;
} // namespace

BatchEngine::BatchEngine(const QString& cameraAddress, int cameraPort, const QString& folder,
                         QObject* parent)
    : QObject(parent), address(cameraAddress), port(cameraPort), downloadFolder(folder)
{
    qRegisterMetaType<BatchOutcome>();
    qRegisterMetaType<BatchProgress>();
    progressTimer = new QTimer(this);
    progressTimer->setSingleShot(true);
    // A coarse timer may fire early, and the limit is four reports a second.
    progressTimer->setTimerType(Qt::PreciseTimer);
    connect(progressTimer, &QTimer::timeout, this, &BatchEngine::reportProgress);
}

BatchEngine::~BatchEngine()
{
    // The threads are children: each destructor stops its transfer, keeps
    // the part and reports nothing. Nobody is left to tell.
    for (auto it = threads.constBegin(); it != threads.constEnd(); ++it) {
        disconnect(it.key(), nullptr, this, nullptr);
    }
}

void BatchEngine::setCamera(const QString& cameraAddress, int cameraPort)
{
    if (!isRunning) {
        address = cameraAddress;
        port = cameraPort;
    }
}

void BatchEngine::setFolder(const QString& folder)
{
    if (!isRunning) {
        downloadFolder = folder;
    }
}

bool BatchEngine::start(const QVector<BatchFile>& batch)
{
    if (isRunning || batch.isEmpty()) {
        return false;
    }
    files = batch;
    items.clear();
    received = QVector<qint64>(batch.size(), 0);
    reportedOnce = QVector<bool>(batch.size(), false);
    for (int i = 0; i < batch.size(); ++i) {
        BatchOutcome item;
        item.index = i;
        item.name = batch.at(i).name;
        items << item;
    }
    cursor = 0;
    reported = 0;
    active = -1;
    isCancelled = false;
    isRunning = true;
    rate.restart();
    progressShown.invalidate();
    startNext();
    return true;
}

void BatchEngine::startNext()
{
    active = cursor;
    ++cursor;
    const BatchFile& file = files.at(active);
    auto* thread = new DownloadFileThread(address, port, downloadFolder, this);
    thread->fileName = file.name;
    thread->cameraSize = file.size;
    thread->recordedAt = file.recorded;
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
    emit transferOver(index);
    if (!isCancelled && cursor < files.size()) {
        startNext();
    } else if (reported == cursor) {
        finish();
    }
    QThread::usleep(FilePauseUs);
}

void BatchEngine::onOutcome(const QString& cardName, const QString& localName, int result,
                            int reason, qint64 detail, qint64 otherDetail)
{
    QObject* thread = sender();
    const int index = indexOf(thread);
    threads.remove(thread);
    if (index < 0 || index >= items.size() || items.at(index).name != cardName) {
        return;
    }
    BatchOutcome& item = items[index];
    item.result = result;
    item.reason = reason;
    item.detail = detail;
    item.otherDetail = otherDetail;
    item.localName = localName;
    ++reported;
    emit fileDone(item);
    if (active < 0 && (isCancelled || cursor == files.size()) && reported == cursor) {
        finish();
    } else {
        scheduleProgress();
    }
}

void BatchEngine::onProgress(qint64 bytes, qint64 total)
{
    const int index = indexOf(sender());
    if (index < 0 || index >= files.size()) {
        return;
    }
    // The first report of a file may carry what an earlier try left on disk:
    // only what moves from then on counts for the speed.
    if (reportedOnce.at(index) && bytes > received.at(index)) {
        rate.add(bytes - received.at(index));
    }
    reportedOnce[index] = true;
    received[index] = bytes;
    if (total > 0) {
        files[index].size = total;
    }
    emit fileProgress(index, bytes, total);
    scheduleProgress();
}

void BatchEngine::cancel()
{
    if (!isRunning || isCancelled) {
        return;
    }
    isCancelled = true;
    for (auto it = threads.constBegin(); it != threads.constEnd(); ++it) {
        if (it.value() == active) {
            static_cast<DownloadFileThread*>(it.key())->cancel();
        }
    }
    scheduleProgress();
}

void BatchEngine::finish()
{
    isRunning = false;
    progressTimer->stop();
    emit finished();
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

BatchEngine::Room BatchEngine::room(const QVector<BatchFile>& batch) const
{
    Room room;
    if (downloadFolder.isEmpty()) {
        return room;
    }
    for (const BatchFile& file : batch) {
        if (file.size <= 0) {
            continue;
        }
        const DownloadTarget target = DownloadTarget::choose(downloadFolder, file.name, file.size);
        if (target.kind == DownloadTarget::AlreadyDownloaded) {
            continue;
        }
        const QFileInfo part(downloadFolder + QLatin1String(PartFile::FolderName) +
                             QLatin1Char('/') + PartFile::resumableName(file.name, file.size));
        const qint64 kept = part.isFile() ? qMin(part.size(), file.size) : 0;
        room.needed += file.size - kept;
    }
    room.available = FolderSpace::available(downloadFolder);
    return room;
}

BatchProgress BatchEngine::progress() const
{
    BatchProgress now;
    now.count = items.size();
    if (items.isEmpty()) {
        return now;
    }
    for (int i = 0; i < items.size(); ++i) {
        // The information's 0 is no size: what came in counts then.
        const qint64 size = files.at(i).size > 0 ? files.at(i).size : received.at(i);
        now.total += size;
        now.done += items.at(i).stored() ? size : qMin(received.at(i), size);
    }
    now.current = qMax(0, active >= 0 ? active : cursor - 1);
    now.name = items.at(now.current).name;
    now.cancelling = isCancelled;
    now.bytesPerSecond = rate.bytesPerSecond();
    if (now.bytesPerSecond >= MinUsefulSpeed) {
        now.secondsLeft =
            qint64(std::ceil(double(qMax<qint64>(0, now.total - now.done)) / now.bytesPerSecond));
    }
    return now;
}
