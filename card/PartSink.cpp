/*
 * Feeds a body's blocks to the destinations' parts. take() uses up the bytes given to expect() by
 * comparing them, then hands what follows to the lead, the hash, the other targets and the
 * progress count, in that order. room() tells how long a body can still be, from the lead's part
 * alone.
 */
#include "PartSink.h"

#include "Destination.h"
#include "PartFile.h"
#include "ProgressThrottle.h"
#include "Xxh64.h"

#include <algorithm>
#include <cstring>
#include <limits>

PartSink::PartSink(const std::vector<Destination*>& destinations, ProgressThrottle& progress,
                   Xxh64* hash)
    : progress(progress), hash(hash)
{
    for (Destination* destination : destinations) {
        // Only pointers are kept, so the destinations must stay in place as long as the sink is
        // used.
        targets.push_back(Target{destination, &destination->part});
    }
}

void PartSink::expect(const QByteArray& overlap)
{
    expected = overlap;
    matched = 0;
    differs = false;
}

bool PartSink::failed(const Destination& destination) const
{
    for (const Target& target : targets) {
        if (target.destination == &destination) {
            return target.failed;
        }
    }
    return false;
}

bool PartSink::take(const char* data, std::size_t count)
{
    if (matched < expected.size()) {
        // A block may straddle the overlap's end: with 10 bytes expected, 6 matched and a block of
        // 9, 4 are compared and the last 5 go on to be written.
        const std::size_t compared = std::min(count, std::size_t(expected.size() - matched));
        if (std::memcmp(data, expected.constData() + matched, compared) != 0) {
            differs = true;
            return false;
        }
        matched += int(compared);
        data += compared;
        count -= compared;
        if (count == 0) {
            return true;
        }
    }
    // The lead is written first, so a block it refuses is not hashed, counted or given to the
    // other parts.
    if (targets.empty() || !targets.front().part->write(data, qint64(count))) {
        return false;
    }
    if (hash != nullptr) {
        hash->update(data, count);
    }
    for (std::size_t i = 1; i < targets.size(); ++i) {
        Target& target = targets[i];
        if (!target.failed && !target.part->write(data, qint64(count))) {
            target.failed = true;
        }
    }
    progress.add(qint64(count));
    return true;
}

std::uint64_t PartSink::room() const
{
    const qint64 left = targets.empty() ? 0 : targets.front().part->room();
    const std::uint64_t room = left > 0 ? std::uint64_t(left) : 0;
    // Bytes still to be compared take no space: with 100 bytes of room and 40 unmatched, a body of
    // 140 fits.
    const std::uint64_t unmatched = std::uint64_t(expected.size() - matched);
    // A part of no size limit has room to spare already.
    return room > std::numeric_limits<std::uint64_t>::max() - unmatched ? room : room + unmatched;
}
