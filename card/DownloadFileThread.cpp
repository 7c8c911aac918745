#include "DownloadFileThread.h"

#include "CameraConnection.h"
#include "CameraUrl.h"
#include "CardFileName.h"
#include "CopyCheck.h"
#include "DownloadOutcome.h"
#include "DownloadTarget.h"
#include "HttpReader.h"
#include "ManifestCheck.h"
#include "PartFile.h"
#include "PartSink.h"
#include "ResponseHeader.h"
#include "SocketIo.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

constexpr qint64 MsPerSecond = 1000;
constexpr long NsPerMs = 1000000;

// Gives the regular file at path the modification time moment (none when
// invalid), and flushes it.
bool dateFile(const QByteArray& path, const QDateTime& moment)
{
    if (!moment.isValid()) {
        return true;
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    PartFile::setModifiedOf(fd, moment) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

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
    copies.clear();
    leadIndex = -1;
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
    lost.store(!stopRequested() && lostTheCamera(transferred));
    if (tell) {
        emit downloadFileFinished();
    }

    Outcome outcome = outcomeOf(transferred, lead());
    // A local failure of a backup's part, while the main folder had the
    // recording already, is the backup's.
    if (leadIndex > 0 && outcome.result == DownloadOutcome::Failed &&
        (transferred == TransferResult::NoPartFile || transferred == TransferResult::PartsBlocked ||
         transferred == TransferResult::WriteFailed)) {
        outcome = Outcome();
        outcome.reason = DownloadOutcome::BackupNotWritable;
    }
    // Bytes past the recording's size, or towards a full disk, are no
    // recording's: nothing of them stays.
    if (transferred == TransferResult::PastSize || transferred == TransferResult::WouldFillDisk) {
        discardAll();
    }
    int verifiedFolders = 0;
    QString hash;
    if (transferred == TransferResult::Complete) {
        // The window goes on with the next file meanwhile: this one counts
        // as downloaded only once it is on disk and read back from there.
        // A stop does not skip this: the data is complete and wanted.
        hash = QString::fromStdString(receivedHash.hex());
        outcome = storeAll(localName, verifiedFolders);
        if (partChanged && outcome.result == DownloadOutcome::Downloaded &&
            outcome.reason == DownloadOutcome::NoReason) {
            outcome.reason = DownloadOutcome::PartChanged;
        }
    } else {
        outcome = withBackups(outcome);
    }
    if (outcome.result == DownloadOutcome::Failed && !stopRequested()) {
        qDebug() << "DownloadFileThread failed" << fileName;
    }
    // A copy found there and read back equal to its record is verified too.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (copies[i].state == Copy::Already && copies[i].verified) {
            verifiedFolders |= 1 << i;
        }
    }
    if (tell) {
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const Copy& copy = copies[i];
            if (copy.verified && (verifiedFolders & (1 << i)) != 0) {
                const qint64 bytes = size >= 0 ? size : qint64(receivedHash.bytes());
                emit copyVerified(int(i), copy.localName, bytes, copy.modifiedMs, copy.xxh64,
                                  copy.again);
            }
        }
        for (std::size_t i = 0; i < copies.size(); ++i) {
            emit copyState(int(i), stateOf(i, verifiedFolders), copies[i].localName,
                           copies[i].changed);
        }
    }
    // Each part that was not stored is kept for a resume or removed now.
    copies.clear();
    leadIndex = -1;
    // The thread's last signal: run() returns right after it.
    if (tell) {
        emit downloadFileOutcome(fileName, localName, outcome.result, outcome.reason,
                                 outcome.detail, outcome.otherDetail, hash, verifiedFolders);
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
    case TransferResult::BodyCut:
    case TransferResult::PartChanged: // transfer() asks afresh: never its end
        outcome.reason = DownloadOutcome::ConnectionLost;
        break;
    case TransferResult::RequestTooLong:
    case TransferResult::NoSocket:
    case TransferResult::BadAddress:
    case TransferResult::ConnectFailed:
        outcome.reason = DownloadOutcome::CameraUnreachable;
        break;
    // The camera answered, but not in a form to read: its fault, not a
    // lost connection.
    case TransferResult::HeaderMalformed:
    case TransferResult::BadFraming:
    case TransferResult::BodyMalformed:
        outcome.reason = DownloadOutcome::ReplyUnusable;
        outcome.detail = int(unreadable);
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

DownloadFileThread::Outcome DownloadFileThread::withBackups(Outcome outcome) const
{
    if (outcome.result != DownloadOutcome::Downloaded &&
        outcome.result != DownloadOutcome::AlreadyDownloaded) {
        return outcome;
    }
    for (std::size_t i = 1; i < copies.size(); ++i) {
        if (copies[i].state == Copy::Dropped) {
            outcome = Outcome();
            outcome.reason = DownloadOutcome::BackupNotWritable;
            return outcome;
        }
    }
    return outcome;
}

int DownloadFileThread::stateOf(std::size_t index, int verifiedFolders) const
{
    const Copy& copy = copies[index];
    if (!copy.verified || (verifiedFolders & (1 << index)) == 0) {
        return DownloadOutcome::NoCopy;
    }
    if (copy.state == Copy::Already) {
        return DownloadOutcome::Recorded;
    }
    return copy.found ? DownloadOutcome::Checked : DownloadOutcome::Stored;
}

DownloadFileThread::Outcome DownloadFileThread::storeCopy(std::size_t index, bool& verified)
{
    Copy& copy = copies[index];
    verified = false;
    Outcome one;
    bool readBack = false;
    for (;;) {
        if (copy.compare) {
            // A file of the size the manifest does not record (or records for
            // a recording the camera gives no date for): the recording only
            // if it holds what came in.
            const QByteArray there = QFile::encodeName(copy.folder + copy.localName);
            const bool wasRecorded = isRecorded(index);
            if (CopyCheck::compare(there, receivedHash.bytes(), receivedHash.value()) ==
                CopyCheck::Result::Same) {
                copy.part->discard();
                // It is the recording: it takes the camera's date, as a copy
                // stored now would, so that its record says which one it is.
                if (!dateFile(there, recordedAt)) {
                    qDebug() << "DownloadFileThread could not date" << there;
                }
                markVerified(index, QString::fromStdString(receivedHash.hex()), wasRecorded);
                copy.found = true;
                verified = true;
                one = Outcome();
                one.result = DownloadOutcome::AlreadyDownloaded;
                one.reason = DownloadOutcome::AlreadyThereChecked;
                return one;
            }
            // Recorded as this recording, yet no longer its bytes: changed
            // on the disk since (its date changed with it).
            const ManifestRecord* entry = int(index) < recorded.size()
                                              ? recorded.at(int(index)).latestOf(copy.localName)
                                              : nullptr;
            if (copy.changed.isEmpty() && entry != nullptr &&
                entry->xxh64 == QString::fromStdString(receivedHash.hex())) {
                copy.changed = copy.localName;
            }
            copy.passed << copy.localName;
            const DownloadTarget target = chooseIn(index, size, sizeSource);
            if (target.kind == DownloadTarget::NoFreeName) {
                one = Outcome();
                one.reason = DownloadOutcome::NoFreeName;
                return one;
            }
            copy.localName = target.localName;
            copy.compare = target.kind != DownloadTarget::Fetch;
            continue;
        }
        // The copy takes a name only once the disk holds what came in: until
        // then (and after a crash) it is a part, never a recording's file.
        if (!readBack) {
            one = readBackPart(index);
            if (one.result == DownloadOutcome::Failed) {
                return one;
            }
            readBack = true;
        }
        one = store(index, copy.localName);
        if (one.result != Outcome::Pending) {
            break;
        }
        copy.compare = true;
    }
    if (one.result != DownloadOutcome::Downloaded) {
        return one;
    }
    markVerified(index, QString::fromStdString(receivedHash.hex()), false);
    verified = true;
    return one;
}

DownloadFileThread::Outcome DownloadFileThread::readBackPart(std::size_t index)
{
    PartFile& part = *copies[index].part;
    Outcome outcome;
    if (!part.setModified(recordedAt)) {
        qDebug() << "DownloadFileThread could not date" << cardFile;
    }
    if (!part.flush()) {
        outcome.reason = localReason(part.error());
        outcome.detail = part.error();
        return outcome;
    }
    const QByteArray path = part.partPath();
    if (options.beforeReadBack) {
        options.beforeReadBack(int(index), path);
    }
    int error = 0;
    const CopyCheck::Result checked =
        CopyCheck::compare(path, receivedHash.bytes(), receivedHash.value(), &error);
    if (checked == CopyCheck::Result::Same) {
        outcome.result = DownloadOutcome::Downloaded;
        return outcome;
    }
    // A part that is not what came in is no copy: it goes.
    qDebug() << "DownloadFileThread copy read back differs:" << path;
    part.discard();
    outcome.reason =
        checked == CopyCheck::Result::Differs ? DownloadOutcome::CopyDiffers : localReason(error);
    outcome.detail = error;
    return outcome;
}

bool DownloadFileThread::isRecorded(std::size_t index) const
{
    const Copy& copy = copies[index];
    struct stat st;
    if (int(index) >= recorded.size() ||
        ::lstat(QFile::encodeName(copy.folder + copy.localName).constData(), &st) != 0) {
        return false;
    }
    return recorded.at(int(index))
               .matching(copy.localName, qint64(st.st_size), qint64(st.st_mtim.tv_sec)) != nullptr;
}

DownloadTarget DownloadFileThread::chooseIn(std::size_t index, qint64 recordingSize,
                                            DownloadTarget::SizeSource source) const
{
    const RecordedCopies none;
    const RecordedCopies& known = int(index) < recorded.size() ? recorded.at(int(index)) : none;
    return DownloadTarget::choose(copies[index].folder, cardFile, recordingSize, source,
                                  known.predicate(), copies[index].passed, recordedAt);
}

bool DownloadFileThread::recheck(std::size_t index)
{
    Copy& copy = copies[index];
    const QByteArray path = QFile::encodeName(copy.folder + copy.localName);
    struct stat st;
    const ManifestRecord* entry = nullptr;
    if (::lstat(path.constData(), &st) == 0 && int(index) < recorded.size()) {
        entry = recorded.at(int(index))
                    .matching(copy.localName, qint64(st.st_size), qint64(st.st_mtim.tv_sec));
    }
    std::uint64_t readSize = 0;
    std::uint64_t readHash = 0;
    ManifestRecord::Hash expected;
    // Its bytes were read and are not what the record says.
    bool differs = false;
    if (entry != nullptr && entry->checkable(&expected) &&
        expected.format == ManifestHash::Format::Xxh64 &&
        CopyCheck::hashOf(path, readSize, readHash)) {
        if (qint64(readSize) == entry->size &&
            QString::fromStdString(Xxh64::hex(readHash)) == entry->xxh64) {
            markVerified(index, entry->xxh64, true);
            return true;
        }
        differs = true;
    }
    // Recorded by another tool in another format: read back in that one,
    // with the XXH64 the new generation records beside it.
    if (entry != nullptr && expected.format != ManifestHash::Format::Xxh64) {
        const ManifestCheck check = ManifestCheck::of(copy.folder, *entry);
        if (check.ok()) {
            markVerified(index, check.xxh64, true);
            return true;
        }
        differs = check.result == ManifestCheck::Result::SizeDiffers ||
                  check.result == ManifestCheck::Result::HashDiffers;
    }
    // Recorded, but no longer what the record says: not the recording's copy.
    qDebug() << "DownloadFileThread recorded copy differs from its record:" << path;
    if (differs && copy.changed.isEmpty()) {
        copy.changed = copy.localName;
    }
    copy.passed << copy.localName;
    return false;
}

void DownloadFileThread::markVerified(std::size_t index, const QString& xxh64, bool again)
{
    Copy& copy = copies[index];
    struct stat st;
    copy.modifiedMs = 0;
    if (::lstat(QFile::encodeName(copy.folder + copy.localName).constData(), &st) == 0) {
        copy.modifiedMs = qint64(st.st_mtim.tv_sec) * MsPerSecond + st.st_mtim.tv_nsec / NsPerMs;
    }
    copy.verified = true;
    copy.again = again;
    copy.xxh64 = xxh64;
}

DownloadFileThread::Outcome DownloadFileThread::storeAll(QString& localName, int& verifiedFolders)
{
    verifiedFolders = 0;
    // Each copy is flushed and read back on a thread of its own, beside the
    // main one: two disks work at once, and one disk gets both reads queued.
    std::vector<std::future<std::pair<Outcome, bool>>> checks(copies.size());
    for (std::size_t i = 1; i < copies.size(); ++i) {
        if (copies[i].state == Copy::Fetch) {
            checks[i] = std::async(std::launch::async, [this, i] {
                bool verified = false;
                const Outcome one = storeCopy(i, verified);
                return std::make_pair(one, verified);
            });
        }
    }
    Outcome main;
    bool differs = false;
    bool backupFailed = false;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const Copy& copy = copies[i];
        Outcome one;
        bool verified = false;
        if (copy.state == Copy::Dropped) {
            backupFailed = true;
            continue;
        }
        if (copy.state == Copy::Already) {
            one.result = DownloadOutcome::AlreadyDownloaded;
        } else if (i == 0) {
            one = storeCopy(0, verified);
        } else {
            std::tie(one, verified) = checks[i].get();
        }
        if (verified) {
            verifiedFolders |= 1 << i;
        }
        if (i == 0) {
            main = one;
            localName = copy.localName;
        } else if (one.result == DownloadOutcome::Failed &&
                   one.reason == DownloadOutcome::CopyDiffers) {
            differs = true;
        } else if (one.result == DownloadOutcome::Failed) {
            backupFailed = true;
        }
    }
    if (main.result == DownloadOutcome::Failed) {
        return main;
    }
    Outcome outcome = main;
    if (differs || backupFailed) {
        outcome = Outcome();
        outcome.reason =
            differs ? DownloadOutcome::CopyDiffers : DownloadOutcome::BackupNotWritable;
    }
    return outcome;
}

DownloadFileThread::Outcome DownloadFileThread::store(std::size_t index, QString& localName)
{
    PartFile& part = *copies[index].part;
    Outcome outcome;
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
        const DownloadTarget target = chooseIn(index, size, sizeSource);
        if (target.kind == DownloadTarget::NoFreeName) {
            outcome.reason = DownloadOutcome::NoFreeName;
            return outcome;
        }
        localName = target.localName;
        if (target.kind != DownloadTarget::Fetch) {
            outcome.result = Outcome::Pending;
            return outcome;
        }
    }
}

resp_header DownloadFileThread::get_resp_header(char* response)
{
    return ResponseHeader::parse(response);
}

PartFile& DownloadFileThread::lead()
{
    return leadIndex >= 0 ? *copies[std::size_t(leadIndex)].part : noPart;
}

void DownloadFileThread::drop(std::size_t index)
{
    qDebug() << "DownloadFileThread cannot write a copy in" << copies[index].folder;
    copies[index].state = Copy::Dropped;
    PartFile& part = *copies[index].part;
    // What a resumable part holds stays for the next try, as on any failure.
    if (part.resumable() && part.length() > 0) {
        part.keep();
    } else {
        part.discard();
    }
}

bool DownloadFileThread::restartAll()
{
    return truncateAll(0);
}

bool DownloadFileThread::truncateAll(qint64 length)
{
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (copies[i].state != Copy::Fetch || copies[i].part->truncate(length)) {
            continue;
        }
        if (int(i) == leadIndex) {
            return false;
        }
        drop(i);
    }
    return true;
}

void DownloadFileThread::limitAll(qint64 limit)
{
    for (Copy& copy : copies) {
        copy.part->limitTo(limit);
    }
}

void DownloadFileThread::reserveAll()
{
    for (Copy& copy : copies) {
        copy.part->keepReserve();
    }
}

void DownloadFileThread::discardAll()
{
    for (Copy& copy : copies) {
        copy.part->discard();
    }
}

TransferResult DownloadFileThread::prepare(qint64 recordingSize, DownloadTarget::SizeSource source,
                                           QString& localName)
{
    size = recordingSize;
    sizeSource = source;
    leadIndex = -1;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        Copy& copy = copies[i];
        if (copy.state == Copy::Dropped) {
            continue;
        }
        DownloadTarget target;
        // A recorded copy counts once it reads back as recorded; else it is
        // passed over and the next name is looked at.
        for (;;) {
            target = chooseIn(i, size, source);
            if (target.kind != DownloadTarget::AlreadyDownloaded) {
                break;
            }
            copy.localName = target.localName;
            if (recheck(i)) {
                break;
            }
        }
        if (target.kind == DownloadTarget::NoFreeName) {
            if (i == 0) {
                return TransferResult::NoFreeName;
            }
            drop(i);
            continue;
        }
        copy.localName = target.localName;
        if (target.kind == DownloadTarget::AlreadyDownloaded) {
            copy.state = Copy::Already;
            continue;
        }
        copy.state = Copy::Fetch;
        copy.compare = target.kind == DownloadTarget::Compare;
        const bool opened = size >= 0
                                ? copy.part->openResumable(copy.folder, cardFile, size, recordedAt)
                                : copy.part->createPrivate(copy.folder, cardFile);
        if (!opened) {
            printLine("Create file failed\n");
            if (i == 0) {
                leadIndex = 0;
                return copy.part->obstacle() != PartFile::Obstacle::None
                           ? TransferResult::PartsBlocked
                           : TransferResult::NoPartFile;
            }
            drop(i);
            continue;
        }
        if (leadIndex < 0) {
            leadIndex = int(i);
        }
    }
    localName = copies.front().localName;
    if (leadIndex < 0) {
        return TransferResult::AlreadyThere;
    }
    // One body goes to every part: they go on from the shortest, whose
    // bytes each of them holds. (Any other choice would need a second
    // request for the others.)
    qint64 shortest = lead().length();
    for (const Copy& copy : copies) {
        if (copy.state == Copy::Fetch) {
            shortest = qMin(shortest, copy.part->length());
        }
    }
    return truncateAll(shortest) ? TransferResult::Complete : TransferResult::WriteFailed;
}

TransferResult DownloadFileThread::transfer(const QByteArray& cardName, QString& localName)
{
    if (downloadFolder.isEmpty()) {
        return TransferResult::NoFolder; // never a DCIM folder at the file system's root
    }
    folder = withSlash(downloadFolder);
    if (!QDir().mkpath(folder)) {
        return TransferResult::NoFolder;
    }
    copies.resize(std::size_t(1 + backupFolders.size()));
    for (std::size_t i = 0; i < copies.size(); ++i) {
        copies[i].folder = i == 0 ? folder : withSlash(backupFolders.at(int(i) - 1));
        copies[i].part = std::make_unique<PartFile>(options);
        // A backup folder is never made: a drive not plugged in would have
        // its copy on the computer's own disk.
        if (i > 0 &&
            (backupFolders.at(int(i) - 1).isEmpty() || !QFileInfo(copies[i].folder).isDir())) {
            drop(i);
        }
    }
    const QByteArray url = fileUrlPrefix.toLatin1() + CardFileName::toUrl(cardName);
    const QByteArray host = CameraUrl::hostValue(QString::fromLatin1(hostAddress), hostPort);
    size = -1;
    sizeSource = DownloadTarget::Information;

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
        if (lead().length() == size && !truncateAll(size - 1)) {
            return TransferResult::WriteFailed;
        }
    }

    // A second request, for the whole file, follows a reply that does not
    // continue the part as asked.
    for (;;) {
        const qint64 kept = lead().resumable() ? lead().length() : 0;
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
        result = receiveHeader(reader);
        // A camera may refuse a range it cannot serve (416, or any error):
        // the whole file is asked for once more.
        if (result == TransferResult::BadStatus && ranged) {
            qDebug() << "DownloadFileThread range refused with" << header.status_code;
            if (!restartAll()) {
                return TransferResult::WriteFailed;
            }
            continue;
        }
        if (result != TransferResult::Complete) {
            return result;
        }
        const bool partial = header.status_code == ResponseHeader::StatusPartial;
        if (ranged && partial && !ResponseHeader::continuesFrom(header, offset, size)) {
            qDebug() << "DownloadFileThread range reply does not continue the part";
            if (!restartAll()) {
                return TransferResult::WriteFailed;
            }
            continue;
        }
        if (partial && !ranged) {
            qDebug() << "DownloadFileThread partial reply to a whole request";
            return TransferResult::BadStatus;
        }
        if (partial && overlap > 0 && !lead().readAt(offset, overlap, expectedTail)) {
            return TransferResult::WriteFailed;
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
                    sized ? prepare(header.content_length, DownloadTarget::Reply, localName)
                          : prepare(-1, DownloadTarget::Reply, localName);
                if (prepared != TransferResult::Complete) {
                    return prepared;
                }
            }
            if (lead().length() > 0 && !restartAll()) {
                return TransferResult::WriteFailed;
            }
        }
        // Never more than the recording's size; with no size known, never so
        // much that the disk would be full.
        if (size >= 0) {
            limitAll(size);
        } else {
            reserveAll();
        }
        result = receiveBody(reader);
        if (result == TransferResult::PartChanged) {
            // Not this recording's bytes any more: all of it afresh.
            qDebug() << "DownloadFileThread the part no longer matches the camera";
            partChanged = true;
            if (!restartAll()) {
                return TransferResult::WriteFailed;
            }
            continue;
        }
        if (result == TransferResult::Complete && size >= 0 && lead().length() != size) {
            qDebug() << "DownloadFileThread body of" << lead().length() << "bytes, not" << size;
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
    if (ResponseHeader::framing(header) == ResponseHeader::Framing::Unusable) {
        qDebug() << "DownloadFileThread reply framing not usable";
        unreadable = ReplyFaults::ofFraming(head);
        return TransferResult::BadFraming;
    }
    return TransferResult::Complete;
}

TransferResult DownloadFileThread::receiveBody(HttpReader& reader)
{
    PartFile& part = lead();
    // The hash covers the recording from its first byte: what a resumed
    // part holds is read back from the disk first.
    receivedHash.reset();
    if (part.length() > 0 && !part.hashInto(receivedHash)) {
        return TransferResult::WriteFailed;
    }
    const ResponseHeader::Framing framing = ResponseHeader::framing(header);
    const bool sized = framing == ResponseHeader::Framing::Sized;
    // The counts are of the whole file: a resumed part starts with its bytes.
    progress.begin(size >= 0 ? size : (sized ? header.content_length : 0));
    if (part.length() > 0) {
        progress.add(part.length());
    }
    PartSink sink(part, progress, &receivedHash);
    if (!expectedTail.isEmpty()) {
        sink.expect(expectedTail);
    }
    std::vector<std::size_t> mirrored;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (copies[i].state == Copy::Fetch && int(i) != leadIndex) {
            sink.addMirror(*copies[i].part);
            mirrored.push_back(i);
        }
    }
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
    if (ReplyFaults::unreadable(read)) {
        unreadable = reader.fault();
    }
    if (sink.overlapDiffers()) {
        return TransferResult::PartChanged;
    }
    for (std::size_t k = 0; k < mirrored.size(); ++k) {
        if (sink.mirrorFailed(k)) {
            drop(mirrored[k]);
        }
    }
    const TransferResult result = bodyResult(read, part);
    if (result == TransferResult::BodyTimedOut) {
        qDebug() << "DownloadFileThread peer idle for" << options.idleTimeoutMs << "ms";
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
    case ReadResult::Malformed:
    case ReadResult::NoStatusLine:
        // The camera sent a body that breaks its framing: it answered, so
        // this is no cut to wait out and ask again for.
        qDebug() << "DownloadFileThread body framing broken";
        return TransferResult::BodyMalformed;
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
