#pragma once

#include "IoResult.h"

#include <cstddef>

// Where a reply's bytes come from: a connection with its own time limits and
// wake, or a text in memory. Each read waits at most the source's idle limit.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    // Up to size bytes: Ready with count > 0, End at the end of the stream, or
    // why none came (TimedOut, Woken, Failed).
    virtual IoResult readSome(char* buffer, std::size_t size, std::size_t& count) = 0;
    // The same, waiting at most ms for the first byte; a source without a
    // shorter wait may wait its idle limit.
    virtual IoResult readSomeWithin(char* buffer, std::size_t size, std::size_t& count, int ms)
    {
        (void)ms;
        return readSome(buffer, size, count);
    }
};
