#pragma once

#include "resp_header.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

// Fetches one recording from the camera's card with a hand-written HTTP GET on
// its own socket and stores it in the desktop's DCIM folder. The body goes to
// a hidden temporary file that replaces the target only once the transfer is
// complete, so a failed or stopped transfer never leaves a wrong file under
// the recording's name, nor touches an older copy of it.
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
    // The body is read and written in blocks of at most this size, with one
    // progress report per block.
    static constexpr int BlockBytes = 4096;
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

    QString fileName;
    QString fileUrlPrefix;
    resp_header header;
    // Idle time-out of this thread's socket; tests shorten it.
    int idleTimeoutMs = DefaultIdleTimeoutMs;

signals:
    // After every transfer, complete or failed (not after one the destructor stopped).
    void downloadFileFinished();
    // After every block of the body; totalBytes is 0 when the reply does not
    // say its length in advance (no Content-Length, or chunked).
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
    Io receive(int fd, char* buffer, qint64 size, qint64& count);
    // Reads the header byte by byte and parses it into header.
    Io readHeader(int fd);
    Io readLine(int fd, QByteArray& line);
    void wakeWorker();

    QByteArray hostAddress;
    int hostPort = DefaultHttpPort;
    // Set as the last step of run() and read by the destructor after wait(),
    // so that the end of run() is ordered before the object goes also for
    // tools that cannot look inside QThread::wait (ThreadSanitizer).
    std::atomic<bool> runEnded{false};
    // Written by the destructor to wake a worker blocked in poll().
    int wakeFds[2] = {-1, -1};
};
