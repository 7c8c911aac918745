#include "PartSink.h"

#include "PartFile.h"
#include "ProgressThrottle.h"

bool PartSink::take(const char* data, std::size_t count)
{
    if (!part.write(data, qint64(count))) {
        return false;
    }
    progress.add(qint64(count));
    return true;
}

std::uint64_t PartSink::room() const
{
    const qint64 left = part.room();
    return left > 0 ? std::uint64_t(left) : 0;
}
