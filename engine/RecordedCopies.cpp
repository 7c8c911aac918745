#include "RecordedCopies.h"

#include "ManifestIgnore.h"

namespace {
constexpr qint64 MsPerSecond = 1000;
} // namespace

RecordedCopies RecordedCopies::of(const ManifestHistory& history)
{
    RecordedCopies copies;
    if (history.state() != ManifestHistory::State::Readable) {
        return copies;
    }
    for (const ManifestRecord& entry : history.records()) {
        // Another tool may have recorded a part of a transfer cut short.
        if (!ManifestIgnore::isOwn(entry.path)) {
            copies.latest.insert(entry.path, entry);
        }
    }
    return copies;
}

void RecordedCopies::add(const ManifestRecord& entry)
{
    if (!ManifestIgnore::isOwn(entry.path)) {
        added.insert(entry.path, entry);
    }
}

qint64 RecordedCopies::secondsOf(qint64 ms)
{
    return ms >= 0 ? ms / MsPerSecond : -((-ms + MsPerSecond - 1) / MsPerSecond);
}

const ManifestRecord* RecordedCopies::latestOf(const QString& name) const
{
    auto it = added.constFind(name);
    if (it == added.constEnd()) {
        it = latest.constFind(name);
        if (it == latest.constEnd()) {
            return nullptr;
        }
    }
    return &it.value();
}

const ManifestRecord* RecordedCopies::matching(const QString& name, qint64 size,
                                               qint64 modifiedSeconds) const
{
    const ManifestRecord* found = latestOf(name);
    if (found == nullptr) {
        return nullptr;
    }
    const ManifestRecord& entry = *found;
    if (entry.size != size || !entry.checkable() || !entry.lastModified.isValid() ||
        secondsOf(entry.lastModified.toMSecsSinceEpoch()) != modifiedSeconds) {
        return nullptr;
    }
    return &entry;
}

DownloadTarget::Recorded RecordedCopies::predicate() const
{
    // By value: the thread that asks may outlive the caller's copy.
    const RecordedCopies copy = *this;
    return [copy](const QString& name, qint64 size, qint64 modifiedSeconds) {
        return copy.matching(name, size, modifiedSeconds) != nullptr;
    };
}
