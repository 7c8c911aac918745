#pragma once

#include <cstddef>
#include <cstdint>

// The rules by which HttpReader reads a reply. The HTTP client and the
// download differ on purpose: the client keeps its records byte for byte and
// acts on the exact names its camera's CGI replies spell; the download takes
// any well-framed reply and is strict about what it stores.
struct ReplyRules
{
    // The client's header line, and its whole block: a peer that never ends
    // them fails the reply instead of holding the caller.
    static constexpr std::size_t ClientHeaderLineBytes = 102400;
    static constexpr std::size_t ClientHeaderBlockBytes = 262144;
    // The client's records count in 32 bits.
    static constexpr std::uint64_t ClientLargestLength = 0xFFFFFFFFULL;
    static constexpr std::uint64_t ClientLargestChunk = 0x7FFFFFFFULL;
    static constexpr std::size_t ClientChunkLineBytes = 1024;
    static constexpr std::size_t ClientBlockBytes = 10240;
    // The download's whole header.
    static constexpr std::size_t DownloadHeaderBytes = 64 * 1024;
    // The download's lengths and chunks: 63 bits, a file's size.
    static constexpr std::uint64_t DownloadLargest = 0x7FFFFFFFFFFFFFFFULL;
    // 1024 bytes before the line feed.
    static constexpr std::size_t DownloadChunkLineBytes = 1024 + 1;
    // Large enough that the system calls per byte cost nothing next to the
    // copy.
    static constexpr std::size_t DownloadBlockBytes = 256 * 1024;

    // Bytes of one header line with its line feed; past it the reply fails.
    std::size_t headerLineLimit = 0;
    // Bytes of the whole header, status line and empty line included.
    std::size_t headerBlockLimit = 0;
    // A bare LF line ends the header (else only CR LF does).
    bool bareLineFeed = false;
    // A zero byte in the header fails it (else it ends its line's text).
    bool zeroByteFails = false;
    // A first line that is no status line fails the reply at once (else once
    // the header has ended).
    bool statusFailsAtOnce = false;
    // The status line's version is any token and any blanks come before the
    // code (else "HTTP/", digits and dots, one blank).
    bool looseStatusLine = false;
    // Field names match in any case (else byte for byte).
    bool namesAnyCase = false;
    // A field is split at its first colon and its value trimmed of blanks
    // (else at the first ": ", the value kept as it stands).
    bool colonAlone = false;
    // The largest Content-Length taken.
    std::uint64_t largestLength = 0;
    // Transfer-Encoding is a list: "identity" counts for nothing, "chunked"
    // alone (any case) is chunked; any other coding, an empty field or item,
    // or "identity" alone beside a Content-Length refuses the reply (else
    // only the exact value "chunked" counts and any other is ignored).
    bool codingList = false;
    // Chunks frame the body whatever the Content-Length fields say (else a
    // length that cannot be read refuses the reply even with chunks).
    bool chunksIgnoreLength = false;
    // The largest chunk taken; a larger size fails the reply.
    std::uint64_t largestChunk = 0;
    // Bytes of one chunk-size line with its line feed.
    std::size_t chunkLineLimit = 0;
    // A chunk-size line may have blanks around its digits and ends with LF
    // or CR LF, an extension after ";" (else digits, then CR LF or an
    // extension after ";" or a blank).
    bool looseChunkLine = false;
    // Each chunk's data is followed by an empty line, and the body ends at
    // the chunk of size 0 (else empty lines between chunks are skipped, and
    // one line after the last chunk is read).
    bool strictChunks = false;
    // Bytes asked of the source at once for a body, and the reader's buffer.
    std::size_t blockBytes = 0;

    // The HTTP client's rules (http/HTTPClient).
    static ReplyRules client();
    // The download's rules (engine/DownloadFileThread).
    static ReplyRules download();
};
