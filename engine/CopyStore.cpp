#include "CopyStore.h"

#include "CopyCheck.h"
#include "ManifestCheck.h"
#include "ManifestRecord.h"
#include "Xxh64.h"

#include <QDebug>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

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

} // namespace

bool CopyStore::recheck(Destination& destination)
{
    const QByteArray path = destination.pathOf(destination.localName);
    const ManifestRecord* entry = destination.recordOfCopy();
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
            destination.markVerified(entry->xxh64, true);
            return true;
        }
        differs = true;
    }
    // Recorded by another tool in another format: read back in that one,
    // with the XXH64 the new generation records beside it.
    if (entry != nullptr && expected.format != ManifestHash::Format::Xxh64) {
        const ManifestCheck check = ManifestCheck::of(destination.folder, *entry);
        if (check.ok()) {
            destination.markVerified(check.xxh64, true);
            return true;
        }
        differs = check.result == ManifestCheck::Result::SizeDiffers ||
                  check.result == ManifestCheck::Result::HashDiffers;
    }
    // Recorded, but no longer what the record says: not the recording's copy.
    qDebug() << "DownloadFileThread recorded copy differs from its record:" << path;
    destination.passOver(differs);
    return false;
}

FileOutcome CopyStore::storeAll(Destinations& destinations, QString& localName,
                                int& verifiedFolders) const
{
    verifiedFolders = 0;
    // Each copy is flushed and read back on a thread of its own, beside the
    // main one: two disks work at once, and one disk gets both reads queued.
    std::vector<std::future<std::pair<FileOutcome, bool>>> checks(destinations.size());
    for (std::size_t i = 1; i < destinations.size(); ++i) {
        Destination& destination = destinations.at(i);
        if (destination.takesBody()) {
            checks[i] = std::async(std::launch::async, [this, &destination] {
                bool verified = false;
                const FileOutcome one = storeCopy(destination, verified);
                return std::make_pair(one, verified);
            });
        }
    }
    FileOutcome main;
    bool differs = false;
    bool backupFailed = false;
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        Destination& destination = destinations.at(i);
        FileOutcome one;
        bool verified = false;
        if (destination.state == Destination::State::Dropped) {
            backupFailed = true;
            continue;
        }
        if (destination.state == Destination::State::Already) {
            one.result = DownloadOutcome::AlreadyDownloaded;
        } else if (i == 0) {
            one = storeCopy(destination, verified);
        } else {
            std::tie(one, verified) = checks[i].get();
        }
        if (verified) {
            verifiedFolders |= 1 << i;
        }
        if (i == 0) {
            main = one;
            localName = destination.localName;
        } else if (one.result == DownloadOutcome::Failed &&
                   one.reason == DownloadOutcome::CopyDiffers) {
            differs = true;
        } else if (one.result == DownloadOutcome::Failed) {
            backupFailed = true;
        }
    }
    if (main.result == DownloadOutcome::Failed || (!differs && !backupFailed)) {
        return main;
    }
    return FileOutcome::failed(differs ? DownloadOutcome::CopyDiffers
                                       : DownloadOutcome::BackupNotWritable);
}

bool CopyStore::sameAsReceived(Destination& destination) const
{
    const QByteArray there = destination.pathOf(destination.localName);
    const bool wasRecorded = destination.recordOfCopy() != nullptr;
    if (CopyCheck::compare(there, received.bytes(), received.value()) != CopyCheck::Result::Same) {
        return false;
    }
    destination.part.discard();
    // It is the recording: it takes the camera's date, as a copy stored now
    // would, so that its record says which one it is.
    if (!dateFile(there, recording.recordedAt)) {
        qDebug() << "DownloadFileThread could not date" << there;
    }
    destination.markVerified(QString::fromStdString(received.hex()), wasRecorded);
    destination.found = true;
    return true;
}

FileOutcome CopyStore::storeCopy(Destination& destination, bool& verified) const
{
    verified = false;
    bool readBackDone = false;
    for (;;) {
        if (destination.compare) {
            // A file of the size the manifest does not record (or records for
            // a recording the camera gives no date for): the recording only
            // if it holds what came in.
            if (sameAsReceived(destination)) {
                verified = true;
                return FileOutcome::of(DownloadOutcome::AlreadyDownloaded,
                                       DownloadOutcome::AlreadyThereChecked);
            }
            // Recorded as this recording, yet no longer its bytes: changed
            // on the disk since (its date changed with it).
            const ManifestRecord* entry = destination.recorded.latestOf(destination.localName);
            destination.passOver(entry != nullptr &&
                                 entry->xxh64 == QString::fromStdString(received.hex()));
            const DownloadTarget target = destination.choose(recording);
            if (target.kind == DownloadTarget::NoFreeName) {
                return FileOutcome::failed(DownloadOutcome::NoFreeName);
            }
            destination.localName = target.localName;
            destination.compare = target.kind != DownloadTarget::Fetch;
            continue;
        }
        if (!readBackDone) {
            const FileOutcome checked = readBack(destination);
            if (checked.result == DownloadOutcome::Failed) {
                return checked;
            }
            readBackDone = true;
        }
        FileOutcome failure;
        const Step step = store(destination, failure);
        if (step == Step::Failed) {
            return failure;
        }
        if (step == Step::Stored) {
            break;
        }
        destination.compare = true;
    }
    destination.markVerified(QString::fromStdString(received.hex()), false);
    verified = true;
    return FileOutcome::of(DownloadOutcome::Downloaded);
}

FileOutcome CopyStore::readBack(Destination& destination) const
{
    PartFile& part = destination.part;
    if (!part.setModified(recording.recordedAt)) {
        qDebug() << "DownloadFileThread could not date" << recording.cardFile;
    }
    if (!part.flush()) {
        return FileOutcome::local(part.error());
    }
    const QByteArray path = part.partPath();
    if (options.beforeReadBack) {
        options.beforeReadBack(destination.index, path);
    }
    int error = 0;
    const CopyCheck::Result checked =
        CopyCheck::compare(path, received.bytes(), received.value(), &error);
    if (checked == CopyCheck::Result::Same) {
        return FileOutcome::of(DownloadOutcome::Downloaded);
    }
    // A part that is not what came in is no copy: it goes.
    qDebug() << "DownloadFileThread copy read back differs:" << path;
    part.discard();
    if (checked == CopyCheck::Result::Differs) {
        return FileOutcome::failed(DownloadOutcome::CopyDiffers, error);
    }
    return FileOutcome::local(error);
}

CopyStore::Step CopyStore::store(Destination& destination, FileOutcome& failure) const
{
    PartFile& part = destination.part;
    for (;;) {
        const PartFile::Store stored = part.store(destination.localName);
        if (stored == PartFile::Store::Stored) {
            return Step::Stored;
        }
        if (stored == PartFile::Store::Failed) {
            qDebug() << "DownloadFileThread could not store" << destination.localName;
            failure = FileOutcome::local(part.error());
            return Step::Failed;
        }
        // A file came under the name while the body came in: look again.
        const DownloadTarget target = destination.choose(recording);
        if (target.kind == DownloadTarget::NoFreeName) {
            failure = FileOutcome::failed(DownloadOutcome::NoFreeName);
            return Step::Failed;
        }
        destination.localName = target.localName;
        if (target.kind != DownloadTarget::Fetch) {
            return Step::Compare;
        }
    }
}
