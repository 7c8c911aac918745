/*
 * Serves a text from memory by moving one offset forward, and records how it was asked.
 */
#include "TextSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

TextSource::TextSource(std::string text, std::size_t piece, IoResult last)
    : text(std::move(text)), piece(piece), last(last)
{
}

IoResult TextSource::readSome(char* buffer, std::size_t size, std::size_t& count)
{
    count = 0;
    largest = std::max(largest, size);
    if (size == 0) {
        return IoResult::Ready;
    }
    if (at == text.size()) {
        // count stays 0 and the offset stays put, so later non-empty reads end the same way.
        return last;
    }
    count = std::min(size, text.size() - at);
    // With 10 bytes left, size 8 and piece 3, count is 8, then 3.
    if (piece > 0) {
        count = std::min(count, piece);
    }
    std::memcpy(buffer, text.data() + at, count);
    at += count;
    return IoResult::Ready;
}

IoResult TextSource::readSomeWithin(char* buffer, std::size_t size, std::size_t& count, int ms)
{
    (void)ms;
    ++bounded;
    return readSome(buffer, size, count);
}
