#pragma once

#include "resp_header.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <atomic>

// Fetches one recording from the camera's card with a hand-written HTTP GET on
// its own socket and stores it in the desktop's DCIM folder. The body goes to
// a hidden temporary file that replaces the target only once the transfer is
// complete, so a failed or stopped transfer never leaves a wrong file under
// the recording's name, nor touches an older copy of it. After the finished
// signal the thread flushes the stored file to disk and then ends.
class DownloadFileThread : public QThread
{
    Q_OBJECT

public:
    // A peer that sends nothing for this long has stalled: the transfer fails.
    static constexpr int DefaultIdleTimeoutMs = 20000;
    // Connecting to the camera gives up after this long.
    static constexpr int ConnectTimeoutMs = 10000;
    // A reply header that grows past this many bytes fails the transfer.
    static constexpr int MaxHeaderBytes = 64 * 1024;
    // The header buffer starts at this size and doubles up to MaxHeaderBytes.
    static constexpr int HeaderBufferBytes = 4096;
    // The body is read and written in blocks of at most this size: large
    // enough that the system calls per byte cost nothing next to the copy.
    static constexpr int BlockBytes = 256 * 1024;
    // Progress is reported at most this often, or when it has grown by
    // ProgressStepDivisor-th of the total, and always with the final count: a
    // report per block would flood the window's event queue on a fast link.
    static constexpr int ProgressIntervalMs = 50;
    static constexpr int ProgressStepDivisor = 100;
    // Room for the request text.
    static constexpr int RequestBufferBytes = 2048;
    // Longest chunk-size line of a chunked body.
    static constexpr int MaxChunkLineBytes = 1024;
    // Port that URLs and the Host field leave unnamed.
    static constexpr int DefaultHttpPort = 80;

    explicit DownloadFileThread(QObject* parent = nullptr);
    // Stops a running transfer (its temporary file is removed) and waits for
    // the thread to end.
    ~DownloadFileThread() override;

    // "http://", the camera address, ":port" when the port is not 80, and the
    // card's recording folder.
    static QString urlPrefix(const QString& address, int port);
    // The value of the request's Host field: the address, ":port" when the
    // port is not 80.
    static QByteArray hostValue(const QString& address, int port);
    // The whole request text for one absolute URL.
    static QByteArray requestText(const QByteArray& url, const QByteArray& host);

    // Stops the transfer as the user asked: it reports Cancelled, and what came
    // in stays for a resume. Returns at once; callable from any thread.
    void cancel();

    QString fileName;
    // The camera's size of the recording from its information reply, or -1.
    qint64 cameraSize = -1;
    // The recording's date from its information reply (local time), or invalid.
    QDateTime recordedAt;
    QString fileUrlPrefix;
    // The folder the file is stored in (the download/folder setting).
    QString downloadFolder;
    resp_header header;
    // Idle time-out of this thread's socket; tests shorten it.
    int idleTimeoutMs = DefaultIdleTimeoutMs;

signals:
    // Once the camera's part is over, complete or not (not after a transfer
    // the destructor stopped): the window may start the next file.
    void downloadFileFinished();
    // How the file ended (DownloadOutcome::Result and Reason, detail: the
    // HTTP status or errno) and the local name used. Downloaded comes only
    // once the file and its folder entry are flushed to disk. The thread's
    // last signal: the object may go from here on.
    void downloadFileOutcome(QString cardName, QString localName, int result, int reason,
                             int detail);
    // While the body comes in, at most every ProgressIntervalMs (or
    // 1/ProgressStepDivisor of the total) and never later than that after the
    // bytes arrived; the last report of a body carries its exact count.
    // totalBytes is 0 when the reply does not say its length in advance (no
    // Content-Length, or chunked).
    void updateDownloadFileProgress(qint64 bytesRead, qint64 totalBytes);

public slots:
    void DownloadFile(QString fileName);
    resp_header get_resp_header(char* response);

protected:
    void run() override;

private:
    enum class Io
    {
        Ready,
        End,
        Failed,
        TimedOut,
        Stopped
    };

    bool transfer(const QByteArray& cardName, const QString& localName);
    Io waitFor(int fd, short events, int timeoutMs);
    Io connectTo(int fd);
    Io sendAll(int fd, const QByteArray& bytes);
    // Reads up to size bytes; Ready with count > 0, or the reason it got none.
    // While it waits, progress that is due is reported.
    Io receive(int fd, char* buffer, qint64 size, qint64& count);
    // Waits until fd is readable, at most idleTimeoutMs in all.
    Io waitReadable(int fd);
    // Counts a block of the body and reports it when a report is due.
    void noteReceived(qint64 count);
    // Reports the count now if it has not been reported yet.
    void reportProgress();
    bool progressPending() const { return bodyReceived != bodyReported; }
    // Milliseconds until a pending report falls due (0 when overdue).
    int msUntilReportDue() const;
    // Reads the header byte by byte and parses it into header.
    Io readHeader(int fd);
    Io readLine(int fd, QByteArray& line);
    void wakeWorker();
    // Flushes the file stored by the last transfer to disk; false when the
    // disk refused.
    bool flushStored();
    // Notes why the transfer failed; the first cause noted is kept.
    void fail(int reason, int detail = 0);

    // Progress of the current body: bytes received, bytes last reported, the
    // total announced, and the time of the last report.
    qint64 bodyReceived = 0;
    qint64 bodyReported = 0;
    qint64 bodyTotal = 0;
    bool reportedOnce = false;
    QElapsedTimer sinceReport;

    // The file the last transfer stored, still open for its flush, and its folder.
    int storedFd = -1;
    QByteArray storedFolder;

    QByteArray hostAddress;
    int hostPort = DefaultHttpPort;
    // Set as the last step of run() and read by the destructor after wait(),
    // so that the end of run() is ordered before the object goes also for
    // tools that cannot look inside QThread::wait (ThreadSanitizer).
    std::atomic<bool> runEnded{false};
    // Written by the destructor to wake a worker blocked in poll().
    int wakeFds[2] = {-1, -1};
    std::atomic<bool> cancelled{false};
    // How the last transfer failed (DownloadOutcome::Reason) and its detail.
    int failReason = 0;
    int failDetail = 0;
};
