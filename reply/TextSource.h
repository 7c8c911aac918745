#pragma once

#include "ByteSource.h"

#include <string>

// A byte source over a text in memory: at most piece bytes a read, then, once
// the text is spent, `last` for every read (End: the stream ended; TimedOut:
// a silent peer; Woken, Failed). For the reader's tests and fuzz targets, and
// for header texts already received.
class TextSource : public ByteSource
{
public:
    explicit TextSource(std::string text, std::size_t piece = 0, IoResult last = IoResult::End);

    IoResult readSome(char* buffer, std::size_t size, std::size_t& count) override;
    IoResult readSomeWithin(char* buffer, std::size_t size, std::size_t& count, int ms) override;

    // Bytes not read yet.
    std::size_t left() const { return text.size() - at; }
    // How many reads waited with a bound of their own (readSomeWithin).
    int boundedReads() const { return bounded; }
    // The most bytes one read asked for.
    std::size_t largestAsk() const { return largest; }

private:
    std::string text;
    std::size_t piece;
    IoResult last;
    std::size_t at = 0;
    int bounded = 0;
    std::size_t largest = 0;
};
