#include "DownloadFileThread.h"

#include "CameraConnection.h"
#include "CameraUrl.h"
#include "CardFileName.h"
#include "DownloadFolder.h"
#include "PartFile.h"
#include "ReplyReader.h"
#include "ResponseHeader.h"
#include "Settings.h"
#include "SocketIo.h"

#include <QDebug>
#include <QDir>

#include <cstdio>

namespace {

void printLine(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace

DownloadFileThread::DownloadFileThread(QObject* parent)
    : StoppableThread(parent), progress([this](qint64 received, qint64 total) {
          // A stopped transfer has nobody left to tell.
          if (!stopRequested()) {
              emit updateDownloadFileProgress(received, total);
          }
      })
{
    const Settings& settings = Settings::current();
    hostAddress = settings.cameraAddress.toLatin1();
    hostPort = settings.cameraPort;
    fileUrlPrefix = CameraUrl::urlPrefix(settings.cameraAddress, settings.cameraPort);
    qDebug() << "DownloadFileThread build";
}

DownloadFileThread::~DownloadFileThread()
{
    stopAndWait();
    qDebug() << "DownloadFileThread ~";
}

void DownloadFileThread::work()
{
    DownloadFile(fileName);
    // The thread's last signal: run() returns right after it.
    if (!stopRequested()) {
        emit downloadFileFlushed();
    }
}

void DownloadFileThread::DownloadFile(QString fileName)
{
    PartFile part;
    const QByteArray cardName = fileName.toUtf8();
    if (!CardFileName::isSafe(cardName)) {
        qDebug() << "DownloadFileThread refused file name" << fileName;
    } else if (transfer(cardName, fileName, part) != TransferResult::Complete) {
        // Gone before the window hears of the failure.
        part.discard();
        if (!stopRequested()) {
            qDebug() << "DownloadFileThread failed" << fileName;
        }
    }
    // A transfer stopped by the destructor has nobody left to tell.
    if (!stopRequested()) {
        emit downloadFileFinished();
    }
    // The window goes on with the next file meanwhile: waiting for the disk
    // before telling it would make every download as slow as the disk, while
    // a file left to the system's own write-back may sit in memory for half a
    // minute. A stop does not skip this: the data is complete and wanted.
    if (!part.flushToDisk()) {
        qDebug() << "DownloadFileThread could not flush" << fileName << "to disk";
    }
}

resp_header DownloadFileThread::get_resp_header(char* response)
{
    return ResponseHeader::parse(response);
}

TransferResult DownloadFileThread::transfer(const QByteArray& cardName, const QString& localName,
                                            PartFile& part)
{
    const QByteArray url = fileUrlPrefix.toLatin1() + CardFileName::toUrl(cardName);
    const QString folder = DownloadFolder::path();
    if (folder.isEmpty()) {
        return TransferResult::NoFolder; // never a DCIM folder at the file system's root
    }
    QDir().mkpath(folder);
    const QByteArray request = CameraUrl::requestText(
        url, CameraUrl::hostValue(QString::fromLatin1(hostAddress), hostPort));
    if (request.size() >= CameraUrl::RequestBufferBytes) {
        return TransferResult::RequestTooLong;
    }

    CameraConnection connection(
        wakeFd(), [this] { return stopRequested(); }, idleTimeoutMs, &progress);
    TransferResult result = sendRequest(connection, request);
    if (result != TransferResult::Complete) {
        return result;
    }
    ReplyReader reader(connection, progress);
    result = receiveHeader(reader);
    if (result != TransferResult::Complete) {
        return result;
    }
    if (!part.create(folder, localName)) {
        printLine("Create file failed\n");
        return TransferResult::NoPartFile;
    }
    result = receiveBody(reader, part);
    if (result != TransferResult::Complete) {
        return result;
    }
    if (!part.commit()) {
        qDebug() << "DownloadFileThread could not store" << localName;
        return TransferResult::StoreFailed;
    }
    return TransferResult::Complete;
}

TransferResult DownloadFileThread::sendRequest(CameraConnection& connection,
                                               const QByteArray& request)
{
    const int socket = connection.open();
    if (socket < 0) {
        std::printf("invalid socket descriptor: %d\n", socket);
        std::fflush(stdout);
        return TransferResult::NoSocket;
    }
    sockaddr_in peer{};
    IoResult io = IoResult::Failed;
    const bool addressOk = SocketIo::peerAddress(hostAddress.constData(), hostPort, peer);
    if (!addressOk) {
        printLine("Get IP failed\n");
    } else {
        io = connection.connectTo(peer, ConnectTimeoutMs);
    }
    if (io == IoResult::Failed || io == IoResult::TimedOut) {
        std::printf("connect failed, return: %d\n", -1);
        std::fflush(stdout);
    }
    if (io == IoResult::Woken) {
        return TransferResult::Stopped;
    }
    if (io != IoResult::Ready) {
        return addressOk ? TransferResult::ConnectFailed : TransferResult::BadAddress;
    }
    io = connection.sendAll(request);
    if (io == IoResult::Woken) {
        return TransferResult::Stopped;
    }
    return io == IoResult::Ready ? TransferResult::Complete : TransferResult::SendFailed;
}

TransferResult DownloadFileThread::receiveHeader(ReplyReader& reader)
{
    QByteArray text;
    const TransferResult result = reader.readHeader(text);
    if (result != TransferResult::Complete) {
        return result;
    }
    header = get_resp_header(text.data());
    if (!ResponseHeader::isSuccess(header.status_code)) {
        qDebug() << "DownloadFileThread reply status" << header.status_code;
        return TransferResult::BadStatus;
    }
    // Such a reply could be stored cut short as if it were whole, so none of
    // it is kept.
    if (ResponseHeader::framing(header) == ResponseHeader::Framing::Unusable) {
        qDebug() << "DownloadFileThread reply framing not usable";
        return TransferResult::BadFraming;
    }
    return TransferResult::Complete;
}

TransferResult DownloadFileThread::receiveBody(ReplyReader& reader, PartFile& part)
{
    const ResponseHeader::Framing framing = ResponseHeader::framing(header);
    const bool sized = framing == ResponseHeader::Framing::Sized;
    progress.begin(sized ? header.content_length : 0);
    TransferResult result = TransferResult::BadFraming;
    switch (framing) {
    case ResponseHeader::Framing::Sized:
        result = reader.readSized(header.content_length, part);
        break;
    case ResponseHeader::Framing::ToEnd:
        result = reader.readToEnd(part);
        break;
    case ResponseHeader::Framing::Chunked:
        result = reader.readChunked(part);
        break;
    case ResponseHeader::Framing::Unusable:
        break;
    }
    // The bar ends at the exact count, however the reports were spaced.
    progress.flush();
    if (result == TransferResult::BodyTimedOut) {
        qDebug() << "DownloadFileThread peer idle for" << idleTimeoutMs << "ms";
    } else if (result == TransferResult::BodyCut || result == TransferResult::WriteFailed) {
        qDebug() << "DownloadFileThread body incomplete after" << progress.received() << "bytes";
    }
    return result;
}
