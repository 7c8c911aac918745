#pragma once

#include "HTTPHeaderMap.h"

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
    // (connecting, sending or receiving), or the exchange broke off or could
    // not be read (a cut, a reset, a reply that does not parse).
    enum class Failure
    {
        None,
        NoConnection,
        TimedOut,
        Broken,
    };
    Failure failure = Failure::None;
    // Every header line by name; the status line is not among them.
    HTTPHeaderMap headers;
};
