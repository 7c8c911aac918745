/*
 * Lets the reply reader draw bytes from an HTTP session: each read hands the session a clamped
 * size, then turns its int return and errno into an IoResult and a byte count.
 */
#include "SessionSource.h"

#include "HTTPSession.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

// What a session read's count and errno say.
IoResult resultOf(int received, std::size_t& count)
{
    count = received > 0 ? std::size_t(received) : 0;
    if (received > 0) {
        return IoResult::Ready;
    }
    if (received == 0) {
        return IoResult::End;
    }
    // errno must still be what the read left, so no other call may come between the two.
    switch (errno) {
    case ETIMEDOUT:
        return IoResult::TimedOut;
    case ECANCELED:
        return IoResult::Woken;
    default:
        return IoResult::Failed;
    }
}

int pieceOf(std::size_t size)
{
    // The session takes an int; a plain cast of a size above INT_MAX could come out negative.
    return int(std::min<std::size_t>(size, INT_MAX));
}

} // namespace

IoResult SessionSource::readSome(char* buffer, std::size_t size, std::size_t& count)
{
    return resultOf(session.read(buffer, pieceOf(size)), count);
}

IoResult SessionSource::readSomeWithin(char* buffer, std::size_t size, std::size_t& count, int ms)
{
    return resultOf(session.readWithin(buffer, pieceOf(size), ms), count);
}
