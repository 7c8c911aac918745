#include "BatchFileRecord.h"

#include "FileReport.h"

namespace {
// A copy stored or checked by an earlier try of the file outranks what a
// later try finds: that try sees the batch's own copy as recorded.
int rankOf(DownloadOutcome::CopyState state)
{
    switch (state) {
    case DownloadOutcome::Stored:
    case DownloadOutcome::Checked:
        return 2;
    case DownloadOutcome::Recorded:
        return 1;
    default:
        return 0;
    }
}
} // namespace

BatchFileRecord BatchFileRecord::of(const BatchFile& file, int index, int folderCount)
{
    BatchFileRecord record;
    record.file = file;
    record.outcome.index = index;
    record.outcome.name = file.name;
    record.intoFolders(folderCount);
    return record;
}

void BatchFileRecord::intoFolders(int folderCount)
{
    outcome.folderCount = folderCount;
    outcome.copies = QVector<BatchOutcome::Copy>(folderCount);
}

void BatchFileRecord::endSafeIn(const QString& folder)
{
    outcome.result = DownloadOutcome::AlreadyDownloaded;
    outcome.safeIn = folder;
    outcome.verifiedFolders = (1 << outcome.folderCount) - 1;
    for (BatchOutcome::Copy& copy : outcome.copies) {
        copy.state = DownloadOutcome::Recorded;
    }
    toFetch = false;
}

QVector<BatchOutcome> BatchFileRecord::outcomesOf(const QVector<BatchFileRecord>& records)
{
    QVector<BatchOutcome> all;
    all.reserve(records.size());
    for (const BatchFileRecord& record : records) {
        all << record.outcome;
    }
    return all;
}

qint64 BatchFileRecord::progressed(qint64 bytes, qint64 total)
{
    const qint64 moved = reportedOnce && bytes > received ? bytes - received : 0;
    reportedOnce = true;
    // A file thought held in every folder that is fetched after all (a copy
    // read back changed) counts from here on.
    toFetch = true;
    received = bytes;
    if (total > 0) {
        file.size = total;
    }
    return moved;
}

bool BatchFileRecord::end(const FileReport& report, bool mayRetry)
{
    const int verified = verifiedBefore | report.verifiedFolders;
    static_cast<DownloadOutcome::Ending&>(outcome) = report.outcome;
    outcome.localName = report.localName;
    outcome.hash = report.hash;
    outcome.verifiedFolders = verified;
    if (outcome.reason == DownloadOutcome::CopyDiffers && tries < MaxTries && mayRetry) {
        // Not over: the copy that differs is gone; the verified ones stay,
        // and the next try finds them there and fetches only for the others.
        outcome.result = BatchOutcome::Pending;
        verifiedBefore = verified;
        return false;
    }
    // The main copy verified in an earlier try of this batch was downloaded
    // now, not before.
    if (outcome.result == DownloadOutcome::AlreadyDownloaded && (verifiedBefore & 1) != 0) {
        outcome.result = DownloadOutcome::Downloaded;
    }
    return true;
}

BatchOutcome BatchFileRecord::lostWith(const FileReport& report) const
{
    BatchOutcome lost = outcome;
    static_cast<DownloadOutcome::Ending&>(lost) = report.outcome;
    lost.localName = report.localName;
    return lost;
}

void BatchFileRecord::takeCopy(int folderIndex, const CopyReport& report)
{
    if (folderIndex < 0 || folderIndex >= outcome.copies.size()) {
        return;
    }
    BatchOutcome::Copy& copy = outcome.copies[folderIndex];
    if (rankOf(report.state) > rankOf(copy.state) || copy.state == DownloadOutcome::NoCopy) {
        copy.state = report.state;
        copy.localName = report.localName;
    }
    if (copy.changed.isEmpty()) {
        copy.changed = report.changed;
    }
    if (report.state == DownloadOutcome::Stored || report.state == DownloadOutcome::Checked) {
        toFetch = true;
    }
}
