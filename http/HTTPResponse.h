#pragma once

#include "HTTPHeaderMap.h"
#include "ReplyFault.h"

#include <cstdint>

// What came back. HTTPClient::readHeader returns the record to these initial
// values at the start of every response, so one record serves many exchanges.
struct HTTPResponse
{
    std::int32_t statusCode = 0;
    bool chunked = false;
    bool lastChunk = false;
    std::uint32_t contentLength = 0;
    std::uint32_t receivedLength = 0;
    std::uint32_t chunkRemaining = 0;
    // A body without a length or chunks ends only with the connection: the
    // request or the reply said "Connection: close", or the reply is HTTP/1.0
    // without keep-alive.
    bool endsWithConnection = false;
    // Why HTTPClient::get failed: no connection was made (refused, no route,
    // a host that is no peer), the peer said nothing within a time limit
    // (connecting, sending or receiving), the exchange broke off (a cut, a
    // reset), or the reply came but does not parse (unreadable says how).
    enum class Failure
    {
        None,
        NoConnection,
        TimedOut,
        Broken,
        Unreadable,
    };
    Failure failure = Failure::None;
    // The rule an unreadable reply broke; None for every other outcome.
    ReplyFault unreadable = ReplyFault::None;
    // Every header line by name; the status line is not among them.
    HTTPHeaderMap headers;
};
