/*
 * Keeps a folder's manifest and its lookup of known copies in step as verified copies come in, and
 * gathers per-folder lists from the batch's destinations for the transfers, the report and the
 * warnings.
 */
#include "BatchDestination.h"

#include "FileReport.h"

#include <QDateTime>

QStringList BatchDestination::foldersOf(const std::vector<BatchDestination>& destinations)
{
    // A destination without a folder keeps its place as an empty string, since copies are matched
    // to destinations by index.
    QStringList folders;
    for (const BatchDestination& destination : destinations) {
        folders << destination.folder;
    }
    return folders;
}

QVector<RecordedCopies>
BatchDestination::recordedOf(const std::vector<BatchDestination>& destinations)
{
    QVector<RecordedCopies> known;
    for (const BatchDestination& destination : destinations) {
        known << destination.known;
    }
    return known;
}

QVector<QPair<QString, ManifestHistory>>
BatchDestination::unreadableOf(const std::vector<BatchDestination>& destinations)
{
    QVector<QPair<QString, ManifestHistory>> unreadable;
    for (const BatchDestination& destination : destinations) {
        if (!destination.folder.isEmpty() && !destination.manifest.usable()) {
            unreadable.push_back({destination.folder, destination.manifest.history()});
        }
    }
    return unreadable;
}

void BatchDestination::record(const CopyReport& copy, qint64 bytes)
{
    if (folder.isEmpty()) {
        return;
    }
    // A copy stored by an earlier try of this batch keeps its original entry.
    if (copy.again && recordedNow.contains(copy.localName)) {
        return;
    }
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(copy.modifiedMs);
    const QDateTime now = QDateTime::currentDateTime();
    // Again here means found from before this batch: a repeat of a name in recordedNow has
    // returned above.
    const ManifestRecord::Action action =
        copy.again ? ManifestRecord::Action::Verified : ManifestRecord::Action::Original;
    // A refused entry leaves recordedNow and known untouched, and the dereference of recordOf()
    // below relies on this return.
    if (!manifest.record(copy.localName, bytes, modified, copy.xxh64, action, now)) {
        return;
    }
    recordedNow.insert(copy.localName);
    // The entry as the manifest took it: this batch's, found first.
    known.add(*manifest.recordOf(copy.localName));
}
