#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// Where a body's bytes go: a string in memory, or a part file on disk.
class BodySink
{
public:
    virtual ~BodySink() = default;

    // Takes count bytes; false refuses them, which ends the body at once.
    virtual bool take(const char* data, std::size_t count) = 0;
    // How many more bytes the sink takes; a chunk larger than this fails
    // before any of it is read.
    virtual std::uint64_t room() const { return std::numeric_limits<std::uint64_t>::max(); }
};
