#pragma once

#include "ReadResult.h"
#include "ReplyHead.h"

// What makes a reply that arrived unreadable: the reader says which rule it
// broke, so that a reply the camera sent but garbled is never taken for one
// that was cut off or never came.
enum class ReplyFault
{
    None,
    NoStatusLine, // the first line is no status line
    LongLine,     // a header line past its limit
    LongHeader,   // the whole header past its limit
    ZeroByte,     // a zero byte in the header
    BadLength,    // a Content-Length that is no number in range
    Lengths,      // Content-Length values that disagree
    BadCoding,    // a transfer coding that cannot be undone
    BadChunkSize, // a chunk-size line that does not read
    BadChunkEnd,  // a chunk's data not followed by its line end
};

namespace ReplyFaults {

// A read that ended on a reply that came but breaks the rules, as opposed to
// one cut off, silent or stopped.
inline bool unreadable(ReadResult result)
{
    return result == ReadResult::Malformed || result == ReadResult::NoStatusLine;
}

// Why a header's framing is Unusable (None when it is not).
inline ReplyFault ofFraming(const ReplyHead& head)
{
    if (head.framing != ReplyHead::Framing::Unusable) {
        return ReplyFault::None;
    }
    if (head.coding == ReplyHead::Coding::Unsupported) {
        return ReplyFault::BadCoding;
    }
    return head.length == ReplyHead::Length::Conflict ? ReplyFault::Lengths : ReplyFault::BadLength;
}

} // namespace ReplyFaults
