#pragma once

#include "ProgressThrottle.h"
#include "StoppableThread.h"
#include "TransferResult.h"
#include "resp_header.h"

#include <QByteArray>
#include <QString>

class CameraConnection;
class PartFile;
class ReplyReader;

// Fetches one recording from the camera's card with a hand-written HTTP GET on
// its own socket and stores it in the desktop's DCIM folder. The body goes to
// a hidden temporary file (PartFile) that replaces the target only once the
// transfer is complete, so a failed or stopped transfer never leaves a wrong
// file under the recording's name, nor touches an older copy of it. After the
// finished signal the thread flushes the stored file to disk and then ends.
class DownloadFileThread : public StoppableThread
{
    Q_OBJECT

public:
    // A peer that sends nothing for this long has stalled: the transfer fails.
    static constexpr int DefaultIdleTimeoutMs = 20000;
    // Connecting to the camera gives up after this long.
    static constexpr int ConnectTimeoutMs = 10000;

    explicit DownloadFileThread(QObject* parent = nullptr);
    // Stops a running transfer (its temporary file is removed) and waits for
    // the thread to end.
    ~DownloadFileThread() override;

    QString fileName;
    QString fileUrlPrefix;
    resp_header header;
    // Idle time-out of this thread's socket; tests shorten it.
    int idleTimeoutMs = DefaultIdleTimeoutMs;

signals:
    // After every transfer, complete or failed (not after one the destructor stopped).
    void downloadFileFinished();
    // After the stored file has been flushed to disk (or there was none), as
    // the last step of run(): the thread object may go from here on.
    void downloadFileFlushed();
    // While the body comes in, spaced by ProgressThrottle and never later
    // than ProgressThrottle::ProgressIntervalMs after the bytes arrived; the
    // last report of a body carries its exact count. totalBytes is 0 when the
    // reply does not say its length in advance (no Content-Length, or chunked).
    void updateDownloadFileProgress(qint64 bytesRead, qint64 totalBytes);

public slots:
    void DownloadFile(QString fileName);
    resp_header get_resp_header(char* response);

protected:
    void work() override;

private:
    TransferResult transfer(const QByteArray& cardName, const QString& localName, PartFile& part);
    // Opens the connection, connects to the camera and sends the request.
    TransferResult sendRequest(CameraConnection& connection, const QByteArray& request);
    // Reads the header into header and tells whether its body can be stored.
    TransferResult receiveHeader(ReplyReader& reader);
    // The body into part, in the framing the header gives; the last progress
    // report follows it.
    TransferResult receiveBody(ReplyReader& reader, PartFile& part);

    ProgressThrottle progress;
    QByteArray hostAddress;
    int hostPort = 0;
};
