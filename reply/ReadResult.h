#pragma once

// How a read of a reply's header or body ended.
enum class ReadResult
{
    Complete,     // the header up to its empty line, or the whole body
    Ended,        // the stream ended before it
    Failed,       // a socket error before it
    TimedOut,     // the source stayed silent for its idle limit
    Woken,        // the source's wake came first
    Malformed,    // framing lost: a line past its limit, a bad chunk line, a zero byte
    NoStatusLine, // the first line is no status line
    Refused,      // the sink refused bytes
    PastRoom,     // a chunk larger than the sink's room
};
