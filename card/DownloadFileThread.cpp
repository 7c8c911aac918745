#include "DownloadFileThread.h"

#include "CameraConnection.h"
#include "CameraUrl.h"
#include "CardFileName.h"
#include "DownloadOutcome.h"
#include "DownloadTarget.h"
#include "HttpReader.h"
#include "PartFile.h"
#include "PartSink.h"
#include "ResponseHeader.h"
#include "SocketIo.h"

#include <QDebug>
#include <QDir>

#include <cerrno>
#include <cstdio>

namespace {

std::atomic<int> defaultIdleMs{DownloadFileThread::DefaultIdleTimeoutMs};

void printLine(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The reason a local file step failed with error.
int localReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return DownloadOutcome::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return DownloadOutcome::FolderNotWritable;
    default:
        return DownloadOutcome::WriteFailed;
    }
}

} // namespace

DownloadFileThread::DownloadFileThread(const QString& cameraAddress, int cameraPort,
                                       const QString& folder, QObject* parent)
    : StoppableThread(parent), downloadFolder(folder), idleTimeoutMs(defaultIdleMs.load()),
      progress([this](qint64 received, qint64 total) {
          // A stopped transfer has nobody left to tell.
          if (!stopRequested()) {
              emit updateDownloadFileProgress(received, total);
          }
      })
{
    hostAddress = cameraAddress.toLatin1();
    hostPort = cameraPort;
    fileUrlPrefix = CameraUrl::urlPrefix(cameraAddress, cameraPort);
    qDebug() << "DownloadFileThread build";
}

DownloadFileThread::~DownloadFileThread()
{
    stopAndWait();
    qDebug() << "DownloadFileThread ~";
}

void DownloadFileThread::setDefaultIdleTimeoutMs(int ms)
{
    defaultIdleMs.store(ms > 0 ? ms : DefaultIdleTimeoutMs);
}

void DownloadFileThread::cancel()
{
    cancelled.store(true);
    stop();
}

bool DownloadFileThread::lostTheCamera(TransferResult transferred)
{
    switch (transferred) {
    case TransferResult::NoSocket:
    case TransferResult::ConnectFailed:
    case TransferResult::SendFailed:
    case TransferResult::HeaderBroken:
    case TransferResult::HeaderTimedOut:
    case TransferResult::BodyCut:
    case TransferResult::BodyTimedOut:
        return true;
    default:
        return false;
    }
}

void DownloadFileThread::work()
{
    DownloadFile(fileName);
}

void DownloadFileThread::DownloadFile(QString fileName)
{
    // The name this run is for, whether it came from run() or a direct call.
    cardFile = fileName;
    PartFile part;
    QString localName = fileName;
    const QByteArray cardName = fileName.toUtf8();
    TransferResult transferred = TransferResult::NameRefused;
    if (CardFileName::isSafe(cardName)) {
        transferred = transfer(cardName, part, localName);
    } else {
        qDebug() << "DownloadFileThread refused file name" << fileName;
    }
    // A transfer stopped by the destructor has nobody left to tell; one the
    // user cancelled does.
    const bool tell = !stopRequested() || cancelled.load();
    lost.store(!stopRequested() && lostTheCamera(transferred));
    if (tell) {
        emit downloadFileFinished();
    }

    Outcome outcome = outcomeOf(transferred, part);
    // Bytes past the recording's size, or towards a full disk, are no
    // recording's: nothing of them stays.
    if (transferred == TransferResult::PastSize || transferred == TransferResult::WouldFillDisk) {
        part.discard();
    }
    if (transferred == TransferResult::Complete) {
        // The window goes on with the next file meanwhile: this one counts
        // as downloaded only once it is on disk. A stop does not skip this:
        // the data is complete and wanted.
        outcome = store(part, localName);
    }
    if (outcome.result == DownloadOutcome::Failed && !stopRequested()) {
        qDebug() << "DownloadFileThread failed" << fileName;
    }
    // The thread's last signal: run() returns right after it.
    if (tell) {
        emit downloadFileOutcome(fileName, localName, outcome.result, outcome.reason,
                                 outcome.detail, outcome.otherDetail);
    }
}

DownloadFileThread::Outcome DownloadFileThread::outcomeOf(TransferResult transferred,
                                                          const PartFile& part) const
{
    const int error = part.error();
    Outcome outcome;
    switch (transferred) {
    case TransferResult::Complete:
        outcome.result = DownloadOutcome::Downloaded;
        break;
    case TransferResult::AlreadyThere:
        outcome.result = DownloadOutcome::AlreadyDownloaded;
        break;
    case TransferResult::Stopped:
        outcome.result = DownloadOutcome::Cancelled;
        break;
    case TransferResult::NameRefused:
        outcome.reason = DownloadOutcome::NameRefused;
        break;
    case TransferResult::BadStatus:
        outcome.reason = DownloadOutcome::CameraStatus;
        outcome.detail = header.status_code;
        break;
    case TransferResult::HeaderTimedOut:
    case TransferResult::BodyTimedOut:
        outcome.reason = DownloadOutcome::CameraSilent;
        break;
    case TransferResult::SendFailed:
    case TransferResult::HeaderBroken:
    case TransferResult::HeaderMalformed:
    case TransferResult::BodyCut:
        outcome.reason = DownloadOutcome::ConnectionLost;
        break;
    case TransferResult::RequestTooLong:
    case TransferResult::NoSocket:
    case TransferResult::BadAddress:
    case TransferResult::ConnectFailed:
        outcome.reason = DownloadOutcome::CameraUnreachable;
        break;
    case TransferResult::BadFraming:
        outcome.reason = DownloadOutcome::ReplyUnusable;
        break;
    case TransferResult::NoFolder:
        outcome.reason = DownloadOutcome::FolderNotWritable;
        break;
    case TransferResult::NoFreeName:
        outcome.reason = DownloadOutcome::NoFreeName;
        break;
    case TransferResult::SizesDisagree:
        outcome.reason = DownloadOutcome::SizesDisagree;
        outcome.detail = size;
        outcome.otherDetail = header.content_length;
        break;
    case TransferResult::PastSize:
        outcome.reason = DownloadOutcome::PastSize;
        break;
    case TransferResult::WouldFillDisk:
        outcome.reason = DownloadOutcome::WouldFillDisk;
        break;
    case TransferResult::PartsBlocked:
        outcome.reason = part.obstacle() == PartFile::Obstacle::Link
                             ? DownloadOutcome::PartsFolderIsLink
                             : DownloadOutcome::PartsFolderIsFile;
        break;
    case TransferResult::NoPartFile:
    case TransferResult::WriteFailed:
    case TransferResult::StoreFailed:
        outcome.reason = localReason(error);
        outcome.detail = error;
        // A full disk keeps what came in for a resume: its size is said.
        if (outcome.reason == DownloadOutcome::DiskFull && part.resumable()) {
            outcome.otherDetail = part.length();
        }
        break;
    }
    return outcome;
}

DownloadFileThread::Outcome DownloadFileThread::store(PartFile& part, QString& localName)
{
    Outcome outcome;
    if (!part.setModified(recordedAt)) {
        qDebug() << "DownloadFileThread could not date" << cardFile;
    }
    for (;;) {
        const PartFile::Store stored = part.store(localName);
        if (stored == PartFile::Store::Stored) {
            outcome.result = DownloadOutcome::Downloaded;
            return outcome;
        }
        if (stored == PartFile::Store::Failed) {
            qDebug() << "DownloadFileThread could not store" << localName;
            outcome.reason = localReason(part.error());
            outcome.detail = part.error();
            return outcome;
        }
        // A file came under the name while the body came in: look again.
        const DownloadTarget target = DownloadTarget::choose(folder, cardFile, size, sizeSource);
        if (target.kind == DownloadTarget::NoFreeName) {
            outcome.reason = DownloadOutcome::NoFreeName;
            return outcome;
        }
        localName = target.localName;
        if (target.kind == DownloadTarget::AlreadyDownloaded) {
            part.discard();
            outcome.result = DownloadOutcome::AlreadyDownloaded;
            return outcome;
        }
    }
}

resp_header DownloadFileThread::get_resp_header(char* response)
{
    return ResponseHeader::parse(response);
}

TransferResult DownloadFileThread::prepare(PartFile& part, qint64 recordingSize,
                                           DownloadTarget::SizeSource source, QString& localName)
{
    size = recordingSize;
    sizeSource = source;
    const DownloadTarget target = DownloadTarget::choose(folder, cardFile, size, source);
    if (target.kind == DownloadTarget::NoFreeName) {
        return TransferResult::NoFreeName;
    }
    localName = target.localName;
    if (target.kind == DownloadTarget::AlreadyDownloaded) {
        return TransferResult::AlreadyThere;
    }
    const bool opened = size >= 0 ? part.openResumable(folder, cardFile, size)
                                  : part.createPrivate(folder, cardFile);
    if (!opened) {
        printLine("Create file failed\n");
        return part.obstacle() != PartFile::Obstacle::None ? TransferResult::PartsBlocked
                                                           : TransferResult::NoPartFile;
    }
    return TransferResult::Complete;
}

TransferResult DownloadFileThread::transfer(const QByteArray& cardName, PartFile& part,
                                            QString& localName)
{
    if (downloadFolder.isEmpty()) {
        return TransferResult::NoFolder; // never a DCIM folder at the file system's root
    }
    folder = downloadFolder.endsWith(QLatin1Char('/')) ? downloadFolder
                                                       : downloadFolder + QLatin1Char('/');
    if (!QDir().mkpath(folder)) {
        return TransferResult::NoFolder;
    }
    const QByteArray url = fileUrlPrefix.toLatin1() + CardFileName::toUrl(cardName);
    const QByteArray host = CameraUrl::hostValue(QString::fromLatin1(hostAddress), hostPort);
    size = -1;
    sizeSource = DownloadTarget::Information;

    // With the camera's size known, nothing is asked for a file that is here
    // already, and a part of it is resumed. A size of 0 says nothing: the
    // reply's framing decides.
    if (cameraSize > 0) {
        const TransferResult prepared =
            prepare(part, cameraSize, DownloadTarget::Information, localName);
        if (prepared != TransferResult::Complete) {
            return prepared;
        }
        // A part that holds the whole size is stored only once the camera
        // confirms it: its last byte is asked for again, and the reply's
        // Content-Range gives the size.
        if (part.length() == size && !part.truncate(size - 1)) {
            return TransferResult::WriteFailed;
        }
    }

    // A second request, for the whole file, follows a reply that does not
    // continue the part as asked.
    for (;;) {
        const qint64 offset = part.resumable() ? part.length() : 0;
        const QByteArray request = CameraUrl::requestText(url, host, offset > 0 ? offset : -1);
        if (request.size() >= CameraUrl::RequestBufferBytes) {
            return TransferResult::RequestTooLong;
        }
        CameraConnection connection(
            wakeFd(), [this] { return stopRequested(); }, idleTimeoutMs, &progress);
        TransferResult result = sendRequest(connection, request);
        if (result != TransferResult::Complete) {
            return result;
        }
        HttpReader reader(connection, ReplyRules::download());
        result = receiveHeader(reader);
        // A camera may refuse a range it cannot serve (416, or any error):
        // the whole file is asked for once more.
        if (result == TransferResult::BadStatus && offset > 0) {
            qDebug() << "DownloadFileThread range refused with" << header.status_code;
            if (!part.restart()) {
                return TransferResult::WriteFailed;
            }
            continue;
        }
        if (result != TransferResult::Complete) {
            return result;
        }
        const bool partial = header.status_code == ResponseHeader::StatusPartial;
        if (offset > 0 && partial && !ResponseHeader::continuesFrom(header, offset, size)) {
            qDebug() << "DownloadFileThread range reply does not continue the part";
            if (!part.restart()) {
                return TransferResult::WriteFailed;
            }
            continue;
        }
        if (partial && offset == 0) {
            qDebug() << "DownloadFileThread partial reply to a whole request";
            return TransferResult::BadStatus;
        }
        if (!partial) {
            // The whole file: its length, when given, is the camera's exact
            // size. Two sizes that differ leave the recording's unknown.
            const bool sized = ResponseHeader::framing(header) == ResponseHeader::Framing::Sized;
            if (sized && size >= 0 && header.content_length != size) {
                qDebug() << "DownloadFileThread sizes disagree:" << size << "and"
                         << header.content_length;
                return TransferResult::SizesDisagree;
            }
            if (size < 0) {
                const TransferResult prepared =
                    sized ? prepare(part, header.content_length, DownloadTarget::Reply, localName)
                          : prepare(part, -1, DownloadTarget::Reply, localName);
                if (prepared != TransferResult::Complete) {
                    return prepared;
                }
            }
            if (part.length() > 0 && !part.restart()) {
                return TransferResult::WriteFailed;
            }
        }
        // Never more than the recording's size; with no size known, never so
        // much that the disk would be full.
        if (size >= 0) {
            part.limitTo(size);
        } else {
            part.keepReserve();
        }
        result = receiveBody(reader, part);
        if (result == TransferResult::Complete && size >= 0 && part.length() != size) {
            qDebug() << "DownloadFileThread body of" << part.length() << "bytes, not" << size;
            return TransferResult::BodyCut;
        }
        return result;
    }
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

TransferResult DownloadFileThread::receiveHeader(HttpReader& reader)
{
    ReplyHead head;
    switch (reader.readHead(head)) {
    case ReadResult::Complete:
    case ReadResult::NoStatusLine:
        break;
    case ReadResult::Woken:
        return TransferResult::Stopped;
    case ReadResult::TimedOut:
        return TransferResult::HeaderTimedOut;
    case ReadResult::Malformed:
        qDebug() << "DownloadFileThread header longer than" << ReplyRules::DownloadHeaderBytes
                 << "bytes or with a zero byte";
        return TransferResult::HeaderMalformed;
    default:
        return TransferResult::HeaderBroken;
    }
    header = ResponseHeader::fromHead(head);
    // No status line at the start: no reply the download can read.
    if (header.status_code == 0) {
        qDebug() << "DownloadFileThread reply without a status line";
        return TransferResult::BadFraming;
    }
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

TransferResult DownloadFileThread::receiveBody(HttpReader& reader, PartFile& part)
{
    const ResponseHeader::Framing framing = ResponseHeader::framing(header);
    const bool sized = framing == ResponseHeader::Framing::Sized;
    // The counts are of the whole file: a resumed part starts with its bytes.
    progress.begin(size >= 0 ? size : (sized ? header.content_length : 0));
    if (part.length() > 0) {
        progress.add(part.length());
    }
    PartSink sink(part, progress);
    ReadResult read = ReadResult::Malformed;
    switch (framing) {
    case ResponseHeader::Framing::Sized:
        read = reader.readSized(std::uint64_t(header.content_length), sink);
        break;
    case ResponseHeader::Framing::ToEnd:
        read = reader.readToEnd(sink);
        break;
    case ResponseHeader::Framing::Chunked:
        read = reader.readChunked(sink);
        break;
    case ResponseHeader::Framing::Unusable:
        break;
    }
    // The bar ends at the exact count, however the reports were spaced.
    progress.flush();
    const TransferResult result = bodyResult(read, part);
    if (result == TransferResult::BodyTimedOut) {
        qDebug() << "DownloadFileThread peer idle for" << idleTimeoutMs << "ms";
    } else if (result == TransferResult::BodyCut || result == TransferResult::WriteFailed) {
        qDebug() << "DownloadFileThread body incomplete after" << progress.received() << "bytes";
    }
    return result;
}

TransferResult DownloadFileThread::bodyResult(ReadResult read, const PartFile& part)
{
    switch (read) {
    case ReadResult::Complete:
        return TransferResult::Complete;
    case ReadResult::Woken:
        return TransferResult::Stopped;
    case ReadResult::TimedOut:
        return TransferResult::BodyTimedOut;
    case ReadResult::PastRoom:
        // A chunk that would take the part past the recording's size fails
        // before any of it is read.
        qDebug() << "DownloadFileThread chunk past the recording's size";
        return TransferResult::PastSize;
    case ReadResult::Refused:
        switch (part.refusal()) {
        case PartFile::Refusal::PastSize:
            qDebug() << "DownloadFileThread body goes past the recording's size";
            return TransferResult::PastSize;
        case PartFile::Refusal::NoRoom:
            qDebug() << "DownloadFileThread body of no size near the disk's reserve";
            return TransferResult::WouldFillDisk;
        case PartFile::Refusal::None:
            break;
        }
        qDebug() << "DownloadFileThread write to disk failed";
        return TransferResult::WriteFailed;
    default:
        return TransferResult::BodyCut;
    }
}
