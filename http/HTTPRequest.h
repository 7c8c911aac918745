#pragma once

#include "HTTPHeaderMap.h"

#include <cstdint>
#include <string>

// What a caller asks for. `url` is set before every exchange; `host`, `port` and
// `path` are written by HTTPClient::parseUrl, which leaves `port` and `path` as
// they were when the URL does not carry them.
struct HTTPRequest
{
    static constexpr std::uint16_t DefaultPort = 80;

    std::string version = "HTTP/1.1";
    std::string url;
    std::string host;
    std::uint16_t port = DefaultPort;
    std::string path = "/";
    // Longest wait for the peer during this exchange, for a request that the
    // peer takes long to answer; 0: the session's idle limit.
    int idleTimeoutMs = 0;
    // Written in map order, not in the order of adding.
    HTTPHeaderMap headers = {
        {"Accept", "*/*"},
        {"Accept-Language", "zh-CN"},
        {"Connection", "Keep-Alive"},
        {"User-Agent", "SDK C++ http client"},
    };
};
