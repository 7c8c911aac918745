#include "PartSink.h"

#include "Destination.h"
#include "ProgressThrottle.h"
#include "Xxh64.h"

#include <algorithm>
#include <cstring>
#include <limits>

PartSink::PartSink(const std::vector<Destination*>& destinations, ProgressThrottle& progress,
                   Xxh64& hash, const TransferOptions& options)
    : progress(progress), hash(hash)
{
    for (Destination* destination : destinations) {
        Target target;
        target.destination = destination;
        target.part = &destination->part;
        target.writer =
            std::make_unique<PartWriter>(destination->part, destination->index, options);
        targets.push_back(std::move(target));
    }
    roomLeft = targets.empty() ? 0 : targets.front().part->room();
}

PartSink::~PartSink()
{
    for (Target& target : targets) {
        target.writer->join();
    }
}

void PartSink::expect(const QByteArray& overlap)
{
    expected = overlap;
    matched = 0;
    differs = false;
}

void PartSink::wake()
{
    stopped.store(true);
    for (Target& target : targets) {
        target.writer->release();
    }
}

void PartSink::finish()
{
    send();
    for (Target& target : targets) {
        if (!target.failed && !target.writer->drain()) {
            target.failed = true;
        }
    }
    for (Target& target : targets) {
        target.writer->join();
        target.failed = target.failed || target.writer->failed();
    }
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

bool PartSink::leadFailed() const
{
    return !targets.empty() && targets.front().failed;
}

PartFile::Refusal PartSink::refusal() const
{
    if (pastSize) {
        return PartFile::Refusal::PastSize;
    }
    return targets.empty() ? PartFile::Refusal::None : targets.front().part->refusal();
}

bool PartSink::send()
{
    if (!filling || filling->empty()) {
        return !leadFailed();
    }
    const PartWriter::Block block = filling;
    filling.reset();
    for (Target& target : targets) {
        if (!target.failed && !target.writer->push(block)) {
            target.failed = true;
        }
    }
    return !leadFailed();
}

bool PartSink::take(const char* data, std::size_t count)
{
    if (matched < expected.size()) {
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
    if (targets.empty() || leadFailed() || stopped.load()) {
        return false;
    }
    if (qint64(count) > roomLeft) {
        pastSize = true;
        return false;
    }
    roomLeft -= qint64(count);
    hash.update(data, count);
    progress.add(qint64(count));
    while (count > 0) {
        if (!filling) {
            filling = std::make_shared<std::vector<char>>();
            filling->reserve(PartWriter::BlockBytes);
            fillingSince = std::chrono::steady_clock::now();
        }
        const std::size_t part = std::min(count, PartWriter::BlockBytes - filling->size());
        filling->insert(filling->end(), data, data + part);
        data += part;
        count -= part;
        if (filling->size() == PartWriter::BlockBytes && !send()) {
            return false;
        }
    }
    if (filling && std::chrono::steady_clock::now() - fillingSince >= SendAfter) {
        return send();
    }
    return true;
}

std::uint64_t PartSink::room() const
{
    const std::uint64_t room = roomLeft > 0 ? std::uint64_t(roomLeft) : 0;
    const std::uint64_t unmatched = std::uint64_t(expected.size() - matched);
    // A part of no size limit has room to spare already.
    return room > std::numeric_limits<std::uint64_t>::max() - unmatched ? room : room + unmatched;
}
