#pragma once

#include "ByteSource.h"

class HTTPSession;

// An HTTP session as the reply reader's byte source: the session's own idle
// limit and thread cancel descriptor bound each read, and the session keeps
// its record of a time limit that ran out.
class SessionSource : public ByteSource
{
public:
    explicit SessionSource(HTTPSession& session) : session(session) {}

    IoResult readSome(char* buffer, std::size_t size, std::size_t& count) override;
    IoResult readSomeWithin(char* buffer, std::size_t size, std::size_t& count, int ms) override;

private:
    HTTPSession& session;
};
