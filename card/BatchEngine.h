#pragma once

#include "BatchFile.h"
#include "BatchOutcome.h"
#include "BatchProgress.h"
#include "TransferRate.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class QTimer;

// The download batch: fetches the files it is given, one after another in
// that order, each by its own DownloadFileThread, into one folder. The next
// file's transfer starts as soon as the camera's part of the last one is over,
// while that one is still being flushed to disk. A file that fails does not
// stop the batch; cancel stops the transfer in progress (its part stays for a
// resume) and starts nothing more. Every file ends with one outcome. Reports
// by signals on the thread that owns the engine, with plain values; its
// progress at most every ProgressIntervalMs.
class BatchEngine : public QObject
{
    Q_OBJECT

public:
    // Progress reports are at least this far apart (four a second).
    static constexpr int ProgressIntervalMs = 250;
    // Below this speed the speed and the time left mean nothing: no time
    // left is given.
    static constexpr double MinUsefulSpeed = 1024;

    // The camera at address:port (from the settings); files go to folder
    // (ending in "/"; empty: there is none, and every file fails).
    BatchEngine(const QString& cameraAddress, int cameraPort, const QString& folder,
                QObject* parent = nullptr);
    // Stops a transfer in progress (its part stays) and reports nothing more.
    ~BatchEngine() override;

    // Starts a batch of these files; false (and nothing starts) while one
    // runs or when there are none.
    bool start(const QVector<BatchFile>& files);
    // Stops the transfer in progress as the user asked and starts no further
    // file; the batch ends once the files already started have reported.
    void cancel();

    // What a batch of these files still has to store against the folder's
    // free space: the known sizes of the files not downloaded yet, less what
    // their parts hold already. A file of unknown size counts nothing.
    struct Room
    {
        qint64 needed = 0;
        // -1: not known.
        qint64 available = -1;
        bool enough() const { return available < 0 || needed <= available; }
    };
    Room room(const QVector<BatchFile>& files) const;

    bool running() const { return isRunning; }
    bool cancelled() const { return isCancelled; }
    QString folder() const { return downloadFolder; }
    // The camera and the folder of the next batch; ignored while one runs.
    void setCamera(const QString& cameraAddress, int cameraPort);
    void setFolder(const QString& folder);
    // The files of the running or last batch, each with its outcome so far.
    const QVector<BatchOutcome>& outcomes() const { return items; }
    // Where the batch stands now.
    BatchProgress progress() const;

signals:
    // File index's transfer starts (i of N: index + 1 of outcomes().size()).
    void fileStarted(int index);
    // Each progress report of the file in progress: bytes of the whole file
    // on disk so far, and its size (0 when not known in advance).
    void fileProgress(int index, qint64 received, qint64 total);
    // The camera's part of file index is over, complete or not.
    void transferOver(int index);
    // File index ended so (also in outcomes()).
    void fileDone(BatchOutcome outcome);
    // At most every ProgressIntervalMs while the batch runs, and once more
    // at a change of its files' outcomes.
    void progressed(BatchProgress progress);
    // Every file that started has reported: the batch is over.
    void finished();

private:
    void startNext();
    void onTransferOver();
    void onOutcome(const QString& cardName, const QString& localName, int result, int reason,
                   qint64 detail, qint64 otherDetail);
    void onProgress(qint64 received, qint64 total);
    void finish();
    // Reports the progress now, or as soon as the interval allows.
    void scheduleProgress();
    void reportProgress();
    int indexOf(QObject* thread) const;

    QString address;
    int port;
    QString downloadFolder;

    // The files of the batch with their outcomes, and per file what came in
    // so far and the size as the transfer learnt it.
    QVector<BatchOutcome> items;
    QVector<BatchFile> files;
    QVector<qint64> received;
    QVector<bool> reportedOnce;
    // How many files have started, and how many have reported how they ended.
    int cursor = 0;
    int reported = 0;
    // The file whose transfer is in progress, or -1.
    int active = -1;
    bool isRunning = false;
    bool isCancelled = false;
    // Each download thread of the batch and its file.
    QHash<QObject*, int> threads;
    TransferRate rate;
    QElapsedTimer progressShown;
    QTimer* progressTimer = nullptr;
};
