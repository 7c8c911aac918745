/*
 * Keeps one Destination per folder and runs each step of a transfer over them. open() builds the
 * list, prepare() settles which folders need the body and sets leadAt, and the later steps work on
 * the parts that prepare() opened. The index in the list ties everything together: 0 is the main
 * folder, leadAt points at the lead, and bit i of a verified mask means copy i. Failure is uneven
 * by design: a backup is dropped and the rest go on, while the main folder or the lead ends the
 * step.
 */
#include "Destinations.h"

#include "FileReport.h"

#include "CopyStore.h"

#include <QDebug>
#include <QFileInfo>

#include <cstdio>

namespace {
void printLine(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

void Destinations::open(const QStringList& folders, const QVector<RecordedCopies>& recorded,
                        const TransferOptions& options)
{
    clear();
    for (int i = 0; i < folders.size(); ++i) {
        list.push_back(
            std::make_unique<Destination>(i, withSlash(folders.at(i)), recorded.value(i), options));
        // Emptiness is tested on the name as given, since withSlash() turns an empty name into
        // "/", which is a directory and would pass isDir(). Index 0 is exempt: the main folder is
        // not dropped here.
        if (i > 0 && (folders.at(i).isEmpty() || !QFileInfo(list.back()->folder).isDir())) {
            list.back()->drop();
        }
    }
}

void Destinations::clear()
{
    list.clear();
    // Reset together with the list, or lead() would index into an empty vector.
    leadAt = -1;
}

PartFile& Destinations::lead()
{
    return leadAt >= 0 ? list[std::size_t(leadAt)]->part : noPart;
}

// The pointers are borrowed from the list and dangle after clear() or open().
std::vector<Destination*> Destinations::fetching()
{
    std::vector<Destination*> taking;
    if (leadAt >= 0 && list[std::size_t(leadAt)]->takesBody()) {
        taking.push_back(list[std::size_t(leadAt)].get());
    }
    for (const auto& destination : list) {
        if (destination->takesBody() && destination->index != leadAt) {
            taking.push_back(destination.get());
        }
    }
    return taking;
}

// Stops at the lead's failure, so parts later in the list may still have their old length when
// this returns false.
bool Destinations::truncate(qint64 length)
{
    for (const auto& destination : list) {
        if (!destination->takesBody() || destination->part.truncate(length)) {
            continue;
        }
        if (destination->index == leadAt) {
            return false;
        }
        destination->drop();
    }
    return true;
}

void Destinations::limitTo(qint64 size)
{
    for (const auto& destination : list) {
        destination->part.limitTo(size);
    }
}

void Destinations::keepReserve()
{
    for (const auto& destination : list) {
        destination->part.keepReserve();
    }
}

void Destinations::discard()
{
    for (const auto& destination : list) {
        destination->part.discard();
    }
}

qint64 Destinations::shortest()
{
    // With no lead this starts from noPart's length.
    qint64 shortest = lead().length();
    for (const auto& destination : list) {
        if (destination->takesBody()) {
            shortest = qMin(shortest, destination->part.length());
        }
    }
    return shortest;
}

bool Destinations::backupDropped() const
{
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i]->state == Destination::State::Dropped) {
            return true;
        }
    }
    return false;
}

TransferResult Destinations::prepare(const RecordingFacts& recording)
{
    leadAt = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Destination& copy = *list[i];
        if (copy.state == Destination::State::Dropped) {
            continue;
        }
        DownloadTarget target;
        // A recorded copy counts once it reads back as recorded; else it is
        // passed over and the next name is looked at.
        for (;;) {
            target = copy.choose(recording);
            if (target.kind != DownloadTarget::AlreadyDownloaded) {
                break;
            }
            // The loop ends only if a failed recheck() leaves the copy such that choose() does not
            // offer the same name again.
            copy.localName = target.localName;
            if (CopyStore::recheck(copy)) {
                break;
            }
        }
        if (target.kind == DownloadTarget::NoFreeName) {
            if (i == 0) {
                return TransferResult::NoFreeName;
            }
            copy.drop();
            continue;
        }
        copy.localName = target.localName;
        if (target.kind == DownloadTarget::AlreadyDownloaded) {
            copy.state = Destination::State::Already;
            continue;
        }
        copy.state = Destination::State::Fetch;
        copy.compare = target.kind == DownloadTarget::Compare;
        // A size of 0 counts as known here; only a negative one takes the private part.
        const bool opened = recording.size >= 0
                                ? copy.part.openResumable(copy.folder, recording.cardFile,
                                                          recording.size, recording.recordedAt)
                                : copy.part.createPrivate(copy.folder, recording.cardFile);
        if (!opened) {
            printLine("Create file failed\n");
            if (i == 0) {
                // Makes lead() return the part that failed to open, so the caller can read its
                // obstacle, and leadIndex() 0 marks the failure as the main folder's, not a
                // backup's.
                leadAt = 0;
                return copy.part.obstacle() != PartFile::Obstacle::None
                           ? TransferResult::PartsBlocked
                           : TransferResult::NoPartFile;
            }
            copy.drop();
            continue;
        }
        // When the main folder has its copy already, the first backup whose part opens leads
        // instead.
        if (leadAt < 0) {
            leadAt = int(i);
        }
    }
    // Dropped backups also end up here, so AlreadyThere alone does not mean that every folder has
    // its copy; backupDropped() tells.
    if (leadAt < 0) {
        return TransferResult::AlreadyThere;
    }
    // One body goes to every part: they go on from the shortest, whose
    // bytes each of them holds. (Any other choice would need a second
    // request for the others.)
    return truncate(shortest()) ? TransferResult::Complete : TransferResult::WriteFailed;
}

QVector<CopyReport> Destinations::reports(int verifiedFolders) const
{
    QVector<CopyReport> copies;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Destination& destination = *list[i];
        // A mask of 5 (binary 101) marks copies 0 and 2.
        const bool verifiedNow = (verifiedFolders & (1 << i)) != 0;
        CopyReport copy;
        copy.state = destination.copyState(verifiedNow);
        copy.localName = destination.localName;
        copy.changed = destination.changed;
        copy.verified = destination.verified && verifiedNow;
        copy.again = destination.again;
        copy.modifiedMs = destination.modifiedMs;
        copy.xxh64 = destination.xxh64;
        copies << copy;
    }
    return copies;
}
