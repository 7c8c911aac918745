#include "DownloadFileThread.h"

#include "CameraConnection.h"
#include "CameraUrl.h"
#include "CardFileName.h"
#include "CopyStore.h"
#include "HttpReader.h"
#include "PartSink.h"
#include "ResponseHeader.h"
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

DownloadFileThread::DownloadFileThread(const QString& cameraAddress, int cameraPort,
                                       const QString& folder, QObject* parent)
    : StoppableThread(parent), downloadFolder(folder),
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

DownloadFileThread::DownloadFileThread(const QString& cameraAddress, int cameraPort,
                                       const QStringList& folders, QObject* parent)
    : DownloadFileThread(cameraAddress, cameraPort, folders.value(0), parent)
{
    backupFolders = folders.mid(1);
}

DownloadFileThread::~DownloadFileThread()
{
    stopAndWait();
    qDebug() << "DownloadFileThread ~";
}

void DownloadFileThread::cancel()
{
    cancelled.store(true);
    stop();
}

void DownloadFileThread::wakeWork()
{
    const std::lock_guard<std::mutex> guard(sinkLock);
    if (activeSink != nullptr) {
        activeSink->wake();
    }
}

void DownloadFileThread::watch(PartSink* sink)
{
    const std::lock_guard<std::mutex> guard(sinkLock);
    activeSink = sink;
    // A stop raised before the sink was here finds it now.
    if (sink != nullptr && stopRequested()) {
        sink->wake();
    }
}

void DownloadFileThread::work()
{
    DownloadFile(fileName);
}

void DownloadFileThread::DownloadFile(QString fileName)
{
    // The name this run is for, whether it came from run() or a direct call.
    recording = RecordingFacts();
    recording.cardFile = fileName;
    recording.recordedAt = recordedAt;
    destinations.clear();
    partChanged = false;
    unreadable = ReplyFault::None;
    receivedHash.reset();
    QString localName = fileName;
    const QByteArray cardName = fileName.toUtf8();
    TransferResult transferred = TransferResult::NameRefused;
    if (CardFileName::isSafe(cardName)) {
        transferred = transfer(cardName, localName);
    } else {
        qDebug() << "DownloadFileThread refused file name" << fileName;
    }
    // A transfer stopped by the destructor has nobody left to tell; one the
    // user cancelled does.
    const bool tell = !stopRequested() || cancelled.load();
    lost.store(!stopRequested() && FileOutcome::lostTheCamera(transferred));
    if (tell) {
        emit downloadFileFinished();
    }
    int verifiedFolders = 0;
    const FileOutcome outcome = finish(transferred, localName, verifiedFolders);
    if (outcome.result == DownloadOutcome::Failed && !stopRequested()) {
        qDebug() << "DownloadFileThread failed" << fileName;
    }
    const QString hash = transferred == TransferResult::Complete
                             ? QString::fromStdString(receivedHash.hex())
                             : QString();
    FileReport report;
    report.cardName = fileName;
    report.localName = localName;
    report.outcome = outcome;
    report.hash = hash;
    report.bytes = recording.size >= 0 ? recording.size : qint64(receivedHash.bytes());
    report.verifiedFolders = verifiedFolders;
    report.copies = destinations.reports(verifiedFolders);
    // Each part that was not stored is kept for a resume or removed now.
    destinations.clear();
    // The thread's last signal: run() returns right after it.
    if (tell) {
        {
            const std::lock_guard<std::mutex> hold(reportLock);
            lastReport = report;
        }
        emit downloadFileOutcome();
    }
}

FileReport DownloadFileThread::takeReport()
{
    const std::lock_guard<std::mutex> hold(reportLock);
    return lastReport;
}

FileOutcome DownloadFileThread::finish(TransferResult transferred, QString& localName,
                                       int& verifiedFolders)
{
    FileOutcome::Facts facts;
    facts.status = header.status_code;
    facts.size = recording.size;
    facts.replyLength = header.content_length;
    facts.unreadable = unreadable;
    FileOutcome outcome = FileOutcome::ofTransfer(transferred, destinations.lead(), facts);
    // A local failure of a backup's part, while the main folder had the
    // recording already, is the backup's.
    if (destinations.leadIndex() > 0 && outcome.result == DownloadOutcome::Failed &&
        (transferred == TransferResult::NoPartFile || transferred == TransferResult::PartsBlocked ||
         transferred == TransferResult::WriteFailed)) {
        outcome = FileOutcome::failed(DownloadOutcome::BackupNotWritable);
    }
    // Bytes past the recording's size, or towards a full disk, are no
    // recording's: nothing of them stays.
    if (transferred == TransferResult::PastSize || transferred == TransferResult::WouldFillDisk) {
        destinations.discard();
    }
    if (transferred == TransferResult::Complete) {
        // The window goes on with the next file meanwhile: this one counts
        // as downloaded only once it is on disk and read back from there.
        // A stop does not skip this: the data is complete and wanted.
        outcome = CopyStore(recording, receivedHash, options)
                      .storeAll(destinations, localName, verifiedFolders);
        if (partChanged && outcome.result == DownloadOutcome::Downloaded &&
            outcome.reason == DownloadOutcome::NoReason) {
            outcome.reason = DownloadOutcome::PartChanged;
        }
    } else if (DownloadOutcome::isStored(outcome.result) && destinations.backupDropped()) {
        // A main copy without its backup is not the whole job.
        outcome = FileOutcome::failed(DownloadOutcome::BackupNotWritable);
    }
    // A copy found there and read back equal to its record is verified too.
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        const Destination& destination = destinations.at(i);
        if (destination.state == Destination::State::Already && destination.verified) {
            verifiedFolders |= 1 << i;
        }
    }
    return outcome;
}

TransferResult DownloadFileThread::prepare(qint64 recordingSize, DownloadTarget::SizeSource source,
                                           QString& localName)
{
    recording.size = recordingSize;
    recording.source = source;
    const TransferResult prepared = destinations.prepare(recording);
    localName = destinations.main().localName;
    return prepared;
}

TransferResult DownloadFileThread::transfer(const QByteArray& cardName, QString& localName)
{
    if (downloadFolder.isEmpty()) {
        return TransferResult::NoFolder; // never a DCIM folder at the file system's root
    }
    if (!QDir().mkpath(downloadFolder)) {
        return TransferResult::NoFolder;
    }
    destinations.open(QStringList(downloadFolder) + backupFolders, recorded, options);
    const QByteArray url = fileUrlPrefix.toLatin1() + CardFileName::toUrl(cardName);
    const QByteArray host = CameraUrl::hostValue(QString::fromLatin1(hostAddress), hostPort);

    // With the camera's size known, nothing is asked for a file that is here
    // already, and a part of it is resumed. A size of 0 says nothing: the
    // reply's framing decides.
    if (cameraSize > 0) {
        const TransferResult prepared = prepare(cameraSize, DownloadTarget::Information, localName);
        if (prepared != TransferResult::Complete) {
            return prepared;
        }
        // A part that holds the whole size is stored only once the camera
        // confirms it: its last byte is asked for again, and the reply's
        // Content-Range gives the size.
        if (destinations.lead().length() == recording.size &&
            !destinations.truncate(recording.size - 1)) {
            return TransferResult::WriteFailed;
        }
    }

    // A second request, for the whole file, follows a reply that does not
    // continue the part as asked.
    for (;;) {
        PartFile& lead = destinations.lead();
        const qint64 kept = lead.resumable() ? lead.length() : 0;
        const bool ranged = kept > 0;
        // A resume asks again for the part's last bytes: only a camera that
        // still sends them there goes on from the part.
        const qint64 overlap = qMin(kept, ResumeOverlapBytes);
        const qint64 offset = kept - overlap;
        expectedTail.clear();
        const QByteArray request = CameraUrl::requestText(url, host, ranged ? offset : -1);
        if (request.size() >= CameraUrl::RequestBufferBytes) {
            return TransferResult::RequestTooLong;
        }
        CameraConnection connection(
            wakeFd(), [this] { return stopRequested(); }, options.idleTimeoutMs, &progress);
        TransferResult result = sendRequest(connection, request);
        if (result != TransferResult::Complete) {
            return result;
        }
        HttpReader reader(connection, ReplyRules::download());
        ReplyHead head;
        result = receiveHeader(reader, head);
        // A camera may refuse a range it cannot serve (416, or any error):
        // the whole file is asked for once more.
        if (result == TransferResult::BadStatus && ranged) {
            qDebug() << "DownloadFileThread range refused with" << header.status_code;
            if (!destinations.restart()) {
                return TransferResult::WriteFailed;
            }
            continue;
        }
        if (result != TransferResult::Complete) {
            return result;
        }
        const bool partial = header.status_code == ResponseHeader::StatusPartial;
        if (ranged && partial && !ResponseHeader::continuesFrom(header, offset, recording.size)) {
            qDebug() << "DownloadFileThread range reply does not continue the part";
            if (!destinations.restart()) {
                return TransferResult::WriteFailed;
            }
            continue;
        }
        if (partial && !ranged) {
            qDebug() << "DownloadFileThread partial reply to a whole request";
            return TransferResult::BadStatus;
        }
        if (partial && overlap > 0 && !lead.readAt(offset, overlap, expectedTail)) {
            return TransferResult::WriteFailed;
        }
        if (!partial) {
            // The whole file: its length, when given, is the camera's exact
            // size. Two sizes that differ leave the recording's unknown.
            const bool sized = head.framing == ReplyHead::Framing::Sized;
            if (sized && recording.size >= 0 && header.content_length != recording.size) {
                qDebug() << "DownloadFileThread sizes disagree:" << recording.size << "and"
                         << header.content_length;
                return TransferResult::SizesDisagree;
            }
            if (recording.size < 0) {
                const TransferResult prepared =
                    prepare(sized ? header.content_length : -1, DownloadTarget::Reply, localName);
                if (prepared != TransferResult::Complete) {
                    return prepared;
                }
            }
            if (destinations.lead().length() > 0 && !destinations.restart()) {
                return TransferResult::WriteFailed;
            }
        }
        // Never more than the recording's size; with no size known, never so
        // much that the disk would be full.
        if (recording.size >= 0) {
            destinations.limitTo(recording.size);
        } else {
            destinations.keepReserve();
        }
        result = receiveBody(reader, head);
        if (result == TransferResult::PartChanged) {
            // Not this recording's bytes any more: all of it afresh.
            qDebug() << "DownloadFileThread the part no longer matches the camera";
            partChanged = true;
            if (!destinations.restart()) {
                return TransferResult::WriteFailed;
            }
            continue;
        }
        const qint64 length = destinations.lead().length();
        if (result == TransferResult::Complete && recording.size >= 0 && length != recording.size) {
            qDebug() << "DownloadFileThread body of" << length << "bytes, not" << recording.size;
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

TransferResult DownloadFileThread::receiveHeader(HttpReader& reader, ReplyHead& head)
{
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
        unreadable = reader.fault();
        return TransferResult::HeaderMalformed;
    default:
        return TransferResult::HeaderBroken;
    }
    header = ResponseHeader::fromHead(head);
    // No status line at the start: no reply the download can read.
    if (header.status_code == 0) {
        qDebug() << "DownloadFileThread reply without a status line";
        unreadable = ReplyFault::NoStatusLine;
        return TransferResult::BadFraming;
    }
    if (!ResponseHeader::isSuccess(header.status_code)) {
        qDebug() << "DownloadFileThread reply status" << header.status_code;
        return TransferResult::BadStatus;
    }
    // Such a reply could be stored cut short as if it were whole, so none of
    // it is kept.
    if (head.framing == ReplyHead::Framing::Unusable) {
        qDebug() << "DownloadFileThread reply framing not usable";
        unreadable = ReplyFaults::ofFraming(head);
        return TransferResult::BadFraming;
    }
    return TransferResult::Complete;
}

TransferResult DownloadFileThread::receiveBody(HttpReader& reader, const ReplyHead& head)
{
    PartFile& part = destinations.lead();
    // The hash covers the recording from its first byte: what a resumed
    // part holds is read back from the disk first.
    receivedHash.reset();
    if (part.length() > 0 && !part.hashInto(receivedHash)) {
        return TransferResult::WriteFailed;
    }
    const bool sized = head.framing == ReplyHead::Framing::Sized;
    // The counts are of the whole file: a resumed part starts with its bytes.
    progress.begin(recording.size >= 0 ? recording.size : (sized ? header.content_length : 0));
    if (part.length() > 0) {
        progress.add(part.length());
    }
    const std::vector<Destination*> fetching = destinations.fetching();
    PartSink sink(fetching, progress, receivedHash, options);
    if (!expectedTail.isEmpty()) {
        sink.expect(expectedTail);
    }
    watch(&sink);
    ReadResult read = reader.readBody(head, sink);
    sink.finish();
    watch(nullptr);
    // The bar ends at the exact count, however the reports were spaced.
    progress.flush();
    if (ReplyFaults::unreadable(read)) {
        unreadable = reader.fault();
    }
    if (sink.overlapDiffers()) {
        return TransferResult::PartChanged;
    }
    // A stop wakes the reader where a full queue held it; a lead that
    // refused a block ends the body however the reply went on.
    if (sink.woken()) {
        read = ReadResult::Woken;
    } else if (sink.leadFailed()) {
        read = ReadResult::Refused;
    }
    for (Destination* destination : fetching) {
        if (destination->index != destinations.leadIndex() && sink.failed(*destination)) {
            destination->drop();
        }
    }
    const TransferResult result = FileOutcome::ofBody(read, sink.refusal());
    if (result == TransferResult::BodyTimedOut) {
        qDebug() << "DownloadFileThread peer idle for" << options.idleTimeoutMs << "ms";
    } else if (result == TransferResult::BodyCut || result == TransferResult::WriteFailed) {
        qDebug() << "DownloadFileThread body incomplete after" << progress.received() << "bytes";
    }
    return result;
}

resp_header DownloadFileThread::get_resp_header(char* response)
{
    return ResponseHeader::parse(response);
}
