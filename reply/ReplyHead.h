#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A reply's header as the one reader found it, and where its body ends.
struct ReplyHead
{
    // How the Content-Length fields read.
    enum class Length
    {
        Absent,   // no such field
        Valid,    // one plain decimal number, or copies of it
        Unusable, // one value that is no such number in range
        Conflict, // several values that disagree
    };
    // How the Transfer-Encoding fields read.
    enum class Coding
    {
        Identity,    // none that counts
        Chunked,     // chunked
        Unsupported, // a coding that cannot be undone, or fields that leave it in doubt
    };
    // Where the body ends.
    enum class Framing
    {
        Sized,    // after length bytes
        ToEnd,    // with the stream: no length given
        Chunked,  // at the last chunk
        Unusable, // not to be told
    };

    int statusCode = 0;      // 0 until a status line was read
    bool oldVersion = false; // the status line says HTTP/1.0
    // Every line after the status line up to the empty one, with its line end.
    std::vector<std::string> lines;
    // Each field line split into name (as sent) and value by the rules.
    std::vector<std::pair<std::string, std::string>> fields;
    Length length = Length::Absent;
    std::uint64_t contentLength = 0; // when length is Valid
    Coding coding = Coding::Identity;
    Framing framing = Framing::ToEnd;
};
