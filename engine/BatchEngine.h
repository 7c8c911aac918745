#pragma once

#include "BatchCommit.h"
#include "BatchDestination.h"
#include "BatchFile.h"
#include "BatchFileRecord.h"
#include "BatchOutcome.h"
#include "BatchPreparer.h"
#include "BatchProgress.h"
#include "BatchProgressReports.h"
#include "BatchRefusal.h"
#include "BatchReport.h"
#include "BatchRoom.h"
#include "CameraWait.h"
#include "CopyFolders.h"
#include "FolderSpace.h"
#include "FolderTemplate.h"
#include "ManifestHistory.h"
#include "TransferOptions.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

struct CopyReport;
struct FileReport;
class BatchPreparation;

// The download batch: fetches the files it is given, one after another in
// that order, each by its own DownloadFileThread, into its folders (the main
// one, then any backups: each gets its own copy from the one transfer). The next
// file's transfer starts as soon as the camera's part of the last one is over,
// while that one is still being flushed to disk. A file that fails does not
// stop the batch; cancel stops the transfer in progress (its part stays for a
// resume) and starts nothing more. A copy that reads back from the disk other
// than what came in is fetched again once, after the transfer in progress, so
// the camera is never read twice at a time. A camera that goes silent, breaks
// the connection or cannot be reached pauses the batch instead of failing file
// after file: the engine asks the camera every ProbeIntervalMs (CameraProbe)
// and, once it answers, goes on with the same file from where it stopped;
// after the wait limit without a byte, the files not stored fail. An error
// status is no reason to wait: that file fails. Every file ends with one
// outcome. Reports
// by signals on the thread that owns the engine, with plain values; its
// progress at most every ProgressIntervalMs. Each folder's manifest gets one
// generation at the end of a batch that stored or verified anything there: an
// entry per verified copy. A file counts as already downloaded only as its
// folder's manifest records it, and is read back against that record.
// Nothing of the folders is read or written on the owner's thread: start()
// prepares the batch on a thread of its own (the folders as they are, the
// room, the locks, the manifests) and its first file starts once that is
// over; the generations are written on one too, and finished() comes once
// they are on disk (or failed). A batch whose folders cannot take it is
// refused there (refused()): no room, a folder another program downloads
// into, or one folder given twice; each folder's lock is the batch's until
// finished().
class BatchEngine : public QObject
{
    Q_OBJECT

public:
    // Progress reports are at least this far apart (four a second); below
    // MinUsefulSpeed no time left is given (BatchProgressReports).
    static constexpr int ProgressIntervalMs = BatchProgressReports::ProgressIntervalMs;
    static constexpr double MinUsefulSpeed = BatchProgressReports::MinUsefulSpeed;
    // The camera wait's times (CameraWait): its default limit, the probes'
    // interval and answer limit, the time without data that shows as
    // waiting, the tries of a file the camera answers for at once, and how
    // often a waiting batch reports.
    static constexpr int DefaultWaitLimitMs = CameraWait::DefaultLimitMs;
    static constexpr int ProbeIntervalMs = CameraWait::ProbeIntervalMs;
    static constexpr int ProbeAnswerMs = CameraWait::ProbeAnswerMs;
    static constexpr int StallMs = CameraWait::StallMs;
    static constexpr int MaxAnsweredRetries = CameraWait::MaxAnsweredRetries;
    static constexpr int TickMs = CameraWait::TickMs;
    // How long the destructor waits for a preparation in progress.
    static constexpr int StopWaitMs = BatchPreparer::StopWaitMs;

    // Milliseconds on a steady clock.
    using Clock = CameraWait::Clock;

    // The camera at address:port (from the settings); files go to folder
    // (ending in "/"; empty: there is none, and every file fails).
    BatchEngine(const QString& cameraAddress, int cameraPort, const QString& folder,
                QObject* parent = nullptr);
    // The same into folders: the main folder first, then the backups (each
    // ending in "/"; an empty backup cannot be written and fails each file's
    // backup copy).
    BatchEngine(const QString& cameraAddress, int cameraPort, const QStringList& folders,
                QObject* parent = nullptr);
    // Stops a transfer in progress (its part stays) and reports nothing more.
    // What was verified so far is recorded, and generations being written
    // are waited for; a preparation that does not end within StopWaitMs
    // (a disk that stopped answering) is left to end on its own.
    ~BatchEngine() override;

    // Starts a batch of these files; false (and nothing starts) while one
    // runs (or prepares, or records) or when there are none. The batch runs
    // from here on (running()), preparing() until its first file starts:
    // then prepared(), or refused() and nothing more. The one way both front
    // ends start a batch: the preparation locks every folder (the download
    // folder made when missing) and checks the room in each.
    bool start(const QVector<BatchFile>& files);
    // Stops the transfer in progress as the user asked and starts no further
    // file; the batch ends once the files already started have reported.
    // While the batch prepares it ends at once, nothing started.
    void cancel();

    using Room = BatchRoom;
    using Refusal = BatchRefusal;

    // Where the preparation learns each folder's free bytes, from the next
    // batch on: FolderSpace::available() unless handed another (a disk of a
    // known size, a slow one). Called on the preparation's thread.
    void setFreeSpace(FolderSpace::Look look) { preparer->setFreeSpace(std::move(look)); }
    // What each file's transfer is given from the next file on: its idle
    // limit and the disk as its parts see it.
    void setTransferOptions(const TransferOptions& options) { transferOptions = options; }
    // The folders as set, looked at anew by each start()'s preparation
    // (CopyFolders::now()): the batch copies into the folders found then,
    // foundFolders() from prepared() on. setFolders() and setFolder() give
    // fixed folders again. Ignored while a batch runs.
    void setCopyFolders(const CopyFolders& asSet);
    CopyFolders foundFolders() const { return found; }

    // The wait limit of this engine (DefaultWaitLimitMs unless set), its
    // probes' interval and answer limit, the
    // time without data that shows as waiting, and the clock all of them are
    // counted on. Set before start(); tests shorten them and bring a clock of
    // their own.
    void setWaitLimitMs(int ms) { wait->timing.limitMs = ms; }
    void setProbeIntervalMs(int ms) { wait->timing.probeIntervalMs = ms; }
    void setProbeAnswerMs(int ms) { wait->timing.probeAnswerMs = ms; }
    void setStallMs(int ms) { wait->timing.stallMs = ms; }
    void setClock(Clock clock);
    int waitLimit() const { return wait->timing.limitMs; }

    // Each batch from the next on stores into a folder of its own under every
    // folder, named by this template (download/folder_template) for these
    // values, resolved by the preparation; empty: into the folders themselves.
    void setDiveFolder(const QString& folderTemplate, const FolderTemplate::Values& values);
    // The running or last batch's dive folder, relative to each of its
    // folders (without "/" at either end), from prepared() on; empty: the
    // folders themselves. The folders() then end in it.
    QString diveFolder() const { return dive; }
    // The job code of the running or last batch's template values.
    QString job() const { return preparer->diveValues().job; }

    bool running() const { return isRunning; }
    // start() has returned and no file has started yet: the folders are
    // being looked at.
    bool preparing() const { return preparer->preparing(); }
    bool cancelled() const { return isCancelled; }
    QString folder() const { return folders().first(); }
    // The batch's folders from prepared() on, until then (and without a
    // batch) the folders as set.
    QStringList folders() const;
    // The main folder and a backup are on one device: the backup does not
    // outlive the main disk. Known from prepared() on.
    bool copiesShareDisk() const { return shareDisk; }
    // The camera and the folders of the next batch (main first, then the
    // backup, if any); ignored while one runs.
    void setCamera(const QString& cameraAddress, int cameraPort);
    void setFolders(const QStringList& folders);
    // The main folder alone, the backups kept.
    void setFolder(const QString& folder);
    // The files of the running or last batch, each with its outcome so far:
    // per folder, whether its copy was stored now, found there as recorded,
    // or is missing, and a recorded copy that read back changed.
    QVector<BatchOutcome> outcomes() const;
    // Where the batch stands now. Its bytes are of the files it fetches: the
    // preparation leaves out those that every folder holds recorded.
    BatchProgress progress() const;

    // The report of each batch from the next on: what the front end knows of
    // it, and the writer that words it (none: no report). Each folder that
    // gets a generation gets the report beside it, recorded in it. Ignored
    // while a batch runs.
    void setReportContext(const BatchReport::Context& context);
    void setReportWriter(BatchReport::Writer writer);
    // The report files of the last batch, from finished() on (BatchCommit).
    using ReportPaths = BatchCommit::ReportPaths;
    // Per folder of the batch (folders()), the main one first.
    QVector<ReportPaths> reports() const { return commits->reports(); }
    // The main folder's.
    ReportPaths report() const { return commits->reports().value(0); }
    // Endings of the report's file names after the generation's name.
    static constexpr const char* HtmlReportSuffix = BatchCommit::HtmlReportSuffix;
    static constexpr const char* CsvReportSuffix = BatchCommit::CsvReportSuffix;

signals:
    // The preparation is over and the batch goes on: the folders as found
    // (folders(), foundFolders()), their locks held when asked for; the first
    // file starts next.
    void prepared();
    // The preparation found that the batch cannot go: nothing was fetched,
    // running() is false again, and finished() does not come.
    void refused(BatchRefusal why);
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
    // Every file that started has reported and each folder's generation is
    // written (or said not written): the batch is over.
    void finished();
    // The batch began or stopped waiting for the camera: nothing came for
    // StallMs, or a transfer lost it (progress().waiting).
    void waitingChanged(bool waiting);
    // Once per batch, after prepared(), when copiesShareDisk().
    void copiesOnOneDisk();
    // After prepared(), for each folder whose manifest history cannot be read:
    // the batch goes on without a manifest there (history says why).
    void manifestUnreadable(QString folder, ManifestHistory history);
    // After prepared(), for each folder beneath the download or a backup
    // folder (not one of the batch's) whose history cannot be read: nothing
    // there counts as safe, and what only it holds is fetched.
    void historyUnreadable(QString folder, ManifestHistory history);
    // At the batch's end, for each folder whose generation could not be
    // written (file relative to the folder, errno): its copies are stored
    // but not recorded.
    void manifestNotWritten(QString folder, QString file, int error);

private:
    // The preparation's answer: the go or the refusal.
    void onPrepared(const std::shared_ptr<BatchPreparation>& job);
    // The batch as its report tells it, ended now.
    BatchReport reportOf(const QDateTime& ended) const;
    // Every file has reported and the manifests are written: the end.
    void end();
    void startNext();
    void onTransferOver();
    void onOutcome(QObject* thread, const FileReport& report);
    void onProgress(qint64 received, qint64 total);
    // Every file has reported: the generations are written on a worker,
    // then the batch ends.
    void finish();
    // Reports the progress now, or as soon as the interval allows.
    void scheduleProgress();
    // One report, unless the batch is over.
    bool reportProgress();
    int indexOf(QObject* thread) const;
    // The records of the file at index (of the batch's) and of the folder at
    // folderIndex, each nullptr when there is none.
    BatchFileRecord* fileAt(int index);
    BatchDestination* destinationAt(int folderIndex);
    qint64 now() const { return clock(); }
    // A transfer of the batch is in progress and not cancelled.
    bool transferring() const { return active >= 0 && !isCancelled; }
    // The transfer that lost the camera ended so: nothing more starts until
    // the camera answers.
    void startWaiting(const BatchOutcome& lost);
    // The camera answered: the file that lost it goes on (again), or fails.
    void goOn(bool again);
    // The wait limit passed: every file not stored fails.
    void giveUp();
    // After a file that ended without a transfer: the next one starts, or
    // the batch ends once every try has reported.
    void next();

    QString address;
    int port;
    // The folders as set, for the next batch.
    QStringList givenFolders;
    bool shareDisk = false;
    // What the next preparation looks at, and what the last one found.
    BatchPreparer* preparer = nullptr;
    CopyFolders found;
    TransferOptions transferOptions;
    QString dive;

    // The files of the batch and the folders it copies into, from the
    // preparation on (their locks held until the end).
    QVector<BatchFileRecord> records;
    std::vector<BatchDestination> destinations;
    // The files in the order they are fetched: the batch's, then each one
    // fetched again after its copy read back other than what came in.
    QVector<int> queue;
    // How many entries of queue have started, and how many tries have
    // reported how they ended.
    int cursor = 0;
    int reported = 0;
    // The file whose transfer is in progress, or -1.
    int active = -1;
    bool isRunning = false;
    bool isCancelled = false;
    // Each download thread of the batch and its file.
    QHash<QObject*, int> threads;
    BatchProgressReports* progressReports = nullptr;

    Clock clock;
    QElapsedTimer steady;
    CameraWait* wait = nullptr;

    // The generations and the report at the batch's end.
    BatchCommit* commits = nullptr;
    QDateTime startedAt;
    qint64 startedMs = 0;
};
