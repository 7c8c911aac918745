#include "ArchiveRun.h"

#include "DiveIndex.h"
#include "ManifestFolder.h"
#include "ManifestHash.h"
#include "ManifestHistory.h"
#include "RemoteListing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {
using Format = ManifestHash::Format;

// Read in pieces this large: a recording is far larger than memory allows.
constexpr qint64 ReadChunk = qint64(1) << 20;

const QString& historyPrefix()
{
    static const QString prefix = QLatin1String(ManifestHistory::FolderName) + QLatin1Char('/');
    return prefix;
}

// The flags of an upload that never replaces: a name already there is
// skipped (and then found in the check), and the log says each copy made.
QStringList uploadFlags()
{
    return {QStringLiteral("--ignore-existing"), QStringLiteral("--immutable"),
            QStringLiteral("--verbose")};
}

// rclone's log says so when it made the copy (and not when it skipped it).
bool copied(const Rclone::Result& result)
{
    for (const QString& message : result.messages) {
        if (message.startsWith(QLatin1String("Copied"))) {
            return true;
        }
    }
    return false;
}
} // namespace

// The local copy's hashes, as read from the disk now.
struct ArchiveRun::Local
{
    QString xxh64;
    QString md5;
};

ArchiveRun::ArchiveRun(const QString& root, const QString& remote, const Rclone& rclone)
    : root(QDir::cleanPath(root)), remote(remote), rclone(rclone)
{
}

void ArchiveRun::setStopped(const Rclone::Stopped& stopped)
{
    rclone.setStopped(stopped);
}

void ArchiveRun::fileOver(const ArchiveFile& file)
{
    progress.done += qMax<qint64>(0, file.size);
    progress.file.clear();
    if (report) {
        report(progress);
    }
}

ArchiveOutcome ArchiveRun::run(const Said& said)
{
    progress = Progress();
    ArchiveOutcome outcome;
    if (Rclone::program().isEmpty()) {
        outcome.problems.append({QString(), ArchiveOutcome::FolderProblem::Kind::NoRclone, {}});
        return outcome;
    }
    const Rclone::Result features =
        rclone.run(QStringLiteral("backend"), {}, {QStringLiteral("features"), remote});
    const QJsonArray hashes =
        QJsonDocument::fromJson(features.out).object().value(QLatin1String("Hashes")).toArray();
    remoteMd5 = features.ok() && hashes.contains(QJsonValue(QStringLiteral("md5")));

    const DiveIndex index = DiveIndex::of(root);
    for (const DiveIndex::Unreadable& bad : index.unreadable()) {
        outcome.folders << bad.folder;
        outcome.problems.append(
            {bad.folder, ArchiveOutcome::FolderProblem::Kind::LocalUnreadable, {}});
    }
    for (const QString& relative : index.folders()) {
        if (rclone.stopAsked()) {
            break;
        }
        outcome.folders << relative;
        archiveFolder(relative, *index.historyAt(relative), outcome, said);
    }
    outcome.stopped = rclone.stopAsked();
    return outcome;
}

void ArchiveRun::archiveFolder(const QString& relative, const ManifestHistory& history,
                               ArchiveOutcome& outcome, const Said& said)
{
    using Kind = ArchiveOutcome::FolderProblem::Kind;
    const QString target = Rclone::join(remote, relative);
    const RemoteListing listing = RemoteListing::of(rclone, target);
    if (!listing.ok()) {
        outcome.problems.append({relative, Kind::ListingFailed, listing.why()});
        return;
    }
    // The remote's own history, fetched into a folder of its own.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        outcome.problems.append({relative, Kind::HistoryUnreadable, scratch.errorString()});
        return;
    }
    const QString historyName = QLatin1String(ManifestHistory::FolderName);
    bool hasHistory = false;
    for (auto it = listing.files().constBegin(); it != listing.files().constEnd(); ++it) {
        hasHistory = hasHistory || it.key().startsWith(historyPrefix());
    }
    // Named as the remote folder, which each generation's name carries.
    QString base = QFileInfo(relative.isEmpty() ? root : relative).fileName();
    if (base.isEmpty()) {
        base = QStringLiteral("archive");
    }
    const QString place = scratch.filePath(base);
    if (!QDir().mkpath(place)) {
        outcome.problems.append({relative, Kind::HistoryUnreadable, place});
        return;
    }
    const QString placeHistory = place + QLatin1Char('/') + historyName;
    if (hasHistory) {
        const Rclone::Result fetched = rclone.run(
            QStringLiteral("copy"), {}, {Rclone::join(target, historyName), placeHistory});
        if (!fetched.ok()) {
            outcome.problems.append({relative, Kind::HistoryUnreadable, fetched.why()});
            return;
        }
    }
    ManifestFolder remoteHistory = ManifestFolder::open(place);
    if (!remoteHistory.usable()) {
        outcome.problems.append(
            {relative, Kind::HistoryUnreadable, remoteHistory.history().problemFile()});
        return;
    }

    const QString localFolder = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    QVector<ArchiveFile> checked;
    // The local entries of the files checked, and of those the remote's
    // history does not hold yet.
    QVector<ManifestRecord> verified;
    QVector<ManifestRecord> originals;
    // The files the remote's history holds as checked are said first; the
    // others' bytes go into the total to send.
    QStringList left;
    for (const QString& path : history.paths()) {
        const ManifestRecord* entry = history.last(path);
        if (path.startsWith(historyPrefix()) || entry == nullptr || entry->xxh64.isEmpty() ||
            entry->action == ManifestRecord::Action::Failed || entry->size < 0) {
            continue;
        }
        const RemoteListing::Entry* there = listing.find(path);
        const ManifestRecord* recorded = remoteHistory.history().last(path);
        if (there != nullptr && there->size == entry->size && recorded != nullptr &&
            recorded->action == ManifestRecord::Action::Verified &&
            recorded->xxh64 == entry->xxh64 && recorded->size == entry->size) {
            ArchiveFile file;
            file.folder = relative;
            file.path = path;
            file.size = entry->size;
            file.xxh64 = entry->xxh64;
            file.result = ArchiveFile::Result::AlreadyChecked;
            outcome.files << file;
            if (said) {
                said(file);
            }
            continue;
        }
        left << path;
        progress.total += entry->size;
    }
    if (report && !left.isEmpty()) {
        report(progress);
    }
    for (const QString& path : left) {
        if (rclone.stopAsked()) {
            // Sent and checked or not, nothing more is recorded: the next
            // run finds what is there.
            return;
        }
        const ManifestRecord* entry = history.last(path);
        ArchiveFile file;
        file.folder = relative;
        file.path = path;
        file.size = entry->size;
        file.xxh64 = entry->xxh64;
        const RemoteListing::Entry* there = listing.find(path);
        const ManifestRecord* recorded = remoteHistory.history().last(path);
        const QString localPath = localFolder + QLatin1Char('/') + path;
        const QString remotePath = Rclone::join(target, path);
        // Only the verified bytes go: the local file is read and checked first.
        Local local;
        QFile source(localPath);
        if (!QFileInfo(localPath).isFile() || QFileInfo(localPath).size() != entry->size) {
            file.reason = ArchiveFile::Reason::LocalChanged;
        } else if (!source.open(QIODevice::ReadOnly)) {
            file.reason = ArchiveFile::Reason::LocalUnreadable;
            file.detail = source.errorString();
        } else {
            ManifestHash hash(remoteMd5 ? QVector<Format>{Format::Xxh64, Format::Md5}
                                        : QVector<Format>{Format::Xxh64});
            QByteArray buffer;
            while (!source.atEnd()) {
                buffer = source.read(ReadChunk);
                if (buffer.isEmpty()) {
                    break;
                }
                hash.update(buffer.constData(), std::size_t(buffer.size()));
            }
            if (source.error() != QFileDevice::NoError) {
                file.reason = ArchiveFile::Reason::LocalUnreadable;
                file.detail = source.errorString();
            } else {
                local.xxh64 = hash.value(Format::Xxh64);
                local.md5 = hash.value(Format::Md5);
                if (local.xxh64 != entry->xxh64) {
                    file.reason = ArchiveFile::Reason::LocalChanged;
                }
            }
        }
        if (file.reason == ArchiveFile::Reason::None) {
            if (there != nullptr) {
                // A file under the name already: the same one counts as there,
                // another is refused and left as it is.
                const Match match = there->size == entry->size
                                        ? check(remotePath, entry->size, local, file)
                                        : Match::Differs;
                if (match == Match::Same) {
                    file.result = ArchiveFile::Result::AlreadyThere;
                } else if (match == Match::Differs) {
                    file.result = ArchiveFile::Result::Refused;
                    file.reason = ArchiveFile::Reason::RemoteDiffers;
                } else {
                    file.reason = ArchiveFile::Reason::CheckFailed;
                }
            } else {
                send(localPath, remotePath, local, file);
            }
        }
        if (rclone.stopAsked()) {
            return;
        }
        if (file.done()) {
            checked << file;
            verified << *entry;
            if (recorded == nullptr) {
                originals << *entry;
            }
        } else {
            outcome.files << file;
            if (said) {
                said(file);
            }
        }
        fileOver(file);
    }
    if (checked.isEmpty()) {
        return;
    }

    // A file new to the remote's history first gets its original entry
    // there, the hash of the verified copy it was sent from (a reader finds
    // no file without one), then this run's generation its verified one.
    // The generations go first, under names of their own; then the chain
    // that names them, the one file of the remote's that is replaced, by one
    // that only adds to it.
    QString why;
    QStringList generations;
    const auto commit = [&](const QVector<ManifestRecord>& entries, ManifestRecord::Action action) {
        if (entries.isEmpty() || !why.isEmpty()) {
            return;
        }
        const QDateTime now = QDateTime::currentDateTime();
        for (const ManifestRecord& entry : entries) {
            const QDateTime hashed =
                action == ManifestRecord::Action::Original && entry.hashDate.isValid()
                    ? entry.hashDate
                    : now;
            remoteHistory.record(entry.path, entry.size, entry.lastModified, entry.xxh64, action,
                                 hashed);
        }
        if (remoteHistory.commit(now)) {
            generations << historyName + QLatin1Char('/') + remoteHistory.lastGeneration();
        } else {
            why = remoteHistory.writeFile();
        }
    };
    commit(originals, ManifestRecord::Action::Original);
    commit(verified, ManifestRecord::Action::Verified);
    for (const QString& generation : generations) {
        if (!why.isEmpty()) {
            break;
        }
        const Rclone::Result sent =
            rclone.run(QStringLiteral("copyto"), uploadFlags(),
                       {place + QLatin1Char('/') + generation, Rclone::join(target, generation)});
        if (!sent.ok() || !copied(sent)) {
            why = sent.ok() ? generation : sent.why();
        }
    }
    if (why.isEmpty()) {
        const QString chain =
            historyName + QLatin1Char('/') + QLatin1String(ManifestHistory::ChainName);
        const Rclone::Result chained =
            rclone.run(QStringLiteral("copyto"), {},
                       {place + QLatin1Char('/') + chain, Rclone::join(target, chain)});
        if (!chained.ok()) {
            why = chained.why();
        }
    }
    for (ArchiveFile& file : checked) {
        if (!why.isEmpty()) {
            file.result = ArchiveFile::Result::Failed;
            file.reason = ArchiveFile::Reason::NotRecorded;
            file.detail = why;
        }
        outcome.files << file;
        if (said) {
            said(file);
        }
    }
    if (!why.isEmpty()) {
        outcome.problems.append({relative, Kind::HistoryNotWritten, why});
    }
}

void ArchiveRun::send(const QString& localPath, const QString& target, const Local& local,
                      ArchiveFile& file)
{
    const qint64 before = progress.done;
    progress.file = file.fullPath();
    const Rclone::Moved moved = [this, before](qint64 bytes) {
        progress.done = before + bytes;
        if (report) {
            report(progress);
        }
    };
    // A copy that does not check is sent once more.
    constexpr int Sends = 2;
    for (int attempt = 0; attempt < Sends; ++attempt) {
        file.sentAgain = attempt > 0;
        const Rclone::Result sent =
            rclone.run(QStringLiteral("copyto"), uploadFlags(), {localPath, target}, {}, moved);
        progress.done = before;
        if (sent.stopped) {
            // Stopped while this run's copy was being written under a name
            // that was free: what it left is its own, and taken away, so
            // that the next run does not find a cut file under the name.
            Rclone cleanup = rclone;
            cleanup.setStopped({});
            cleanup.run(QStringLiteral("deletefile"), {}, {target});
            return;
        }
        if (!sent.ok()) {
            file.result = ArchiveFile::Result::Failed;
            file.reason = ArchiveFile::Reason::UploadFailed;
            file.detail = sent.why();
            return;
        }
        if (!copied(sent)) {
            // Someone else's file took the name since the listing: theirs.
            file.result = ArchiveFile::Result::Refused;
            file.reason = ArchiveFile::Reason::RemoteDiffers;
            return;
        }
        const Match match = check(target, file.size, local, file);
        if (match == Match::Same) {
            file.result = ArchiveFile::Result::Checked;
            file.reason = ArchiveFile::Reason::None;
            return;
        }
        file.result = ArchiveFile::Result::Failed;
        if (match == Match::Unknown) {
            file.reason = ArchiveFile::Reason::CheckFailed;
            return;
        }
        file.reason = ArchiveFile::Reason::CheckDiffers;
        // This run's own copy, which did not check: taken away, so that the
        // name is free for the next copy and no later run finds it.
        rclone.run(QStringLiteral("deletefile"), {}, {target});
    }
}

ArchiveRun::Match ArchiveRun::check(const QString& target, qint64 size, const Local& local,
                                    ArchiveFile& file) const
{
    if (remoteMd5 && !local.md5.isEmpty()) {
        const RemoteListing one = RemoteListing::file(rclone, target);
        const RemoteListing::Entry* entry =
            one.ok() && one.files().size() == 1 ? &one.files().constBegin().value() : nullptr;
        if (entry != nullptr && !entry->md5.isEmpty()) {
            file.check = ArchiveFile::Check::Md5;
            return entry->size == size && entry->md5 == local.md5 ? Match::Same : Match::Differs;
        }
        if (!one.ok()) {
            file.detail = one.why();
            return Match::Unknown;
        }
    }
    // No hash both sides know: the bytes read back into the program's own.
    file.check = ArchiveFile::Check::ReadBack;
    ManifestHash hash({Format::Xxh64});
    qint64 bytes = 0;
    const Rclone::Result read =
        rclone.run(QStringLiteral("cat"), {}, {target}, [&](const QByteArray& piece) {
            bytes += piece.size();
            hash.update(piece.constData(), std::size_t(piece.size()));
        });
    if (!read.ok()) {
        file.detail = read.why();
        return Match::Unknown;
    }
    return bytes == size && hash.value(Format::Xxh64) == local.xxh64 ? Match::Same : Match::Differs;
}
