#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Reads a stored copy back from the disk, not from the page cache, and tells
// whether it holds the bytes that came in. The copy has been flushed before,
// so that dropping its cached pages leaves only what the disk holds. Only a
// regular file is read: a link is not followed, and nothing that could block
// the open (a FIFO) is waited for.
class CopyCheck
{
public:
    // Block of a copy read back at a time.
    static constexpr std::size_t BlockBytes = 1024 * 1024;

    enum class Result
    {
        Same,      // the copy's size and hash are what came in
        Differs,   // another size or another hash
        Unreadable // the copy could not be opened or read (error() says why)
    };

    // Compares the file at path with size bytes hashing to hash.
    static Result compare(const QByteArray& path, std::uint64_t size, std::uint64_t hash,
                          int* error = nullptr);
    // The XXH64 of the file at path as the disk holds it; false when it
    // could not be read.
    static bool hashOf(const QByteArray& path, std::uint64_t& size, std::uint64_t& hash,
                       int* error = nullptr);
};
