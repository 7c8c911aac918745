/*
 * Feeds each block to the part first and only then to the hash, the mirrors and the progress
 * count, so a refused block reaches none of them.
 */
#include "PartSink.h"

#include "PartFile.h"
#include "ProgressThrottle.h"
#include "Xxh64.h"

void PartSink::addMirror(PartFile& mirror)
{
    mirrors.push_back(&mirror);
    failed.push_back(false);
}

bool PartSink::take(const char* data, std::size_t count)
{
    if (!part.write(data, qint64(count))) {
        return false;
    }
    if (hash != nullptr) {
        hash->update(data, count);
    }
    // A mirror's refusal is remembered but never fails take().
    for (std::size_t i = 0; i < mirrors.size(); ++i) {
        if (!failed[i] && !mirrors[i]->write(data, qint64(count))) {
            failed[i] = true;
        }
    }
    progress.add(qint64(count));
    return true;
}

std::uint64_t PartSink::room() const
{
    const qint64 left = part.room();
    return left > 0 ? std::uint64_t(left) : 0;
}
