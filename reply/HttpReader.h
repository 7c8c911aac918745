#pragma once

#include "BodySink.h"
#include "ByteSource.h"
#include "ReadResult.h"
#include "ReplyFault.h"
#include "ReplyHead.h"
#include "ReplyRules.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The one reader of HTTP replies, for the HTTP client and the download alike:
// the header one byte at a time, so that no byte of the body is taken with
// it, then the body in one of its framings, block by block into a sink, so
// that memory stays the same whatever the body's size. Where the two callers
// differ, ReplyRules says how.
class HttpReader
{
public:
    HttpReader(ByteSource& source, const ReplyRules& rules);

    // The header up to its empty line into head (emptied first): its status,
    // its lines and fields, and the body's framing. Complete, NoStatusLine,
    // Malformed for a line or block past its limit or a zero byte the rules
    // refuse, or how the source ended.
    ReadResult readHead(ReplyHead& head);

    // The body as head frames it; a body of no length on a connection both
    // sides keep open ends after quietMs (0: never) without a byte once its
    // first byte came, or `started` says one came before.
    ReadResult readBody(const ReplyHead& head, BodySink& sink, int quietMs = 0,
                        bool started = false);
    // Exactly length bytes; bytes after them are not read.
    ReadResult readSized(std::uint64_t length, BodySink& sink);
    // Up to the end of the stream (or the quiet spell, as readBody).
    ReadResult readToEnd(BodySink& sink, int quietMs = 0, bool started = false);
    // Up to the last chunk.
    ReadResult readChunked(BodySink& sink);

    // Body bytes the sink took from this reader.
    std::uint64_t bodyBytes() const { return taken; }
    // Whether readChunked came to the chunk of size 0.
    bool lastChunkRead() const { return lastChunk; }
    // Which rule the reply broke, after a read that ended Malformed or
    // NoStatusLine (else None).
    ReplyFault fault() const { return why; }

    // The rules on text alone.
    // The status code of a status line, or -1 when it is none.
    static int statusCode(const std::string& line, const ReplyRules& rules);
    // A field line (its line end may be there) as name and value; false when
    // it is no field.
    static bool field(const std::string& line, const ReplyRules& rules, std::string& name,
                      std::string& value);
    // The Content-Length rule over the values of every such field, in order:
    // each value may be a comma list, whose items must all be one plain
    // decimal number up to the rules' largest (then length is it).
    static ReplyHead::Length lengthOf(const std::vector<std::string>& values,
                                      const ReplyRules& rules, std::uint64_t& length);
    // The transfer coding over the values of every Transfer-Encoding field.
    static ReplyHead::Coding codingOf(const std::vector<std::string>& values,
                                      const ReplyRules& rules);
    // A plain decimal number up to largest, or false: no sign, no blanks.
    static bool decimal(const std::string& text, std::uint64_t largest, std::uint64_t& value);
    // The size of a chunk-size line (its line end may be there), or -1.
    static std::int64_t chunkSize(const std::string& line, const ReplyRules& rules);
    // Where a body ends by what its length and coding fields say.
    static ReplyHead::Framing framingOf(ReplyHead::Length length, ReplyHead::Coding coding,
                                        const ReplyRules& rules);
    // Fills head's length, coding and framing from its fields.
    static void frame(ReplyHead& head, const ReplyRules& rules);
    // Whether two names are one by the rules.
    static bool sameName(const std::string& a, const char* b, const ReplyRules& rules);

private:
    // One line with its line feed, of at most limit bytes.
    ReadResult readLine(std::string& line, std::size_t limit, bool zeroFails);
    // Moves up to wanted bytes from the source to sink; with exact, an end
    // of the stream before them is a cut body.
    ReadResult copy(std::uint64_t wanted, bool exact, BodySink& sink, int quietMs, bool started);

    ByteSource& source;
    ReplyRules rules;
    std::unique_ptr<char[]> block;
    std::uint64_t taken = 0;
    bool lastChunk = false;
    ReplyFault why = ReplyFault::None;
};
