/*
 * Reads one HTTP reply from a byte source: first the head, then the body into a sink. readHead()
 * goes line by line, collects the fields and calls frame(), which settles from the length and
 * coding fields how the body ends. readBody() then picks a reader by head.framing, so it needs a
 * head that readHead() has filled. The three body readers share copy(), which moves the bytes in
 * blocks. How strict the steps are comes from the ReplyRules. The ReadResult says how a step
 * ended, and the member why holds the closer reason for a malformed reply.
 */
#include "HttpReader.h"

#include <algorithm>
#include <limits>

namespace {

constexpr const char* StatusLinePrefix = "HTTP/";
constexpr const char* OldVersion = "HTTP/1.0";
constexpr const char* ContentLengthName = "Content-Length";
constexpr const char* TransferEncodingName = "Transfer-Encoding";
constexpr const char* ChunkedCoding = "chunked";
constexpr const char* IdentityCoding = "identity";
constexpr const char* CrLf = "\r\n";
constexpr int StatusCodeDigits = 3;
constexpr int DecimalBase = 10;
constexpr int HexBase = 16;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for anything but a hex digit; 'c' gives 2 + 10 = 12.
int hexDigit(char c)
{
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + DecimalBase;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + DecimalBase;
    }
    return -1;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), lowerAscii);
    return text;
}

std::string trimmedBlanks(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// The line without its LF and the CR before it.
std::string withoutLineEnd(std::string line)
{
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    return line;
}

// Empty items are kept: "a,,b" gives three, and an empty text gives one empty item, not none.
// lengthOf() and codingOf() rely on this to notice a field without a value.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        items.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return items;
        }
        start = end + 1;
    }
}

ReadResult failureOf(IoResult io)
{
    switch (io) {
    case IoResult::End:
        return ReadResult::Ended;
    case IoResult::TimedOut:
        return ReadResult::TimedOut;
    case IoResult::Woken:
        return ReadResult::Woken;
    case IoResult::Ready:
    case IoResult::Failed:
        break;
    }
    return ReadResult::Failed;
}

// The test runs on the raw line, line end included, as readLine() returns it.
bool isEmptyLine(const std::string& line, const ReplyRules& rules)
{
    return line == CrLf || (rules.bareLineFeed && line == "\n");
}

} // namespace

// The source is held by reference, so it must outlive the reader.
HttpReader::HttpReader(ByteSource& source, const ReplyRules& rules) : source(source), rules(rules)
{
}

// Reads one byte at a time, since nothing here keeps bytes read ahead: whatever follows the LF is
// still in the source for the body. The line keeps its line end, and the limit counts that too.
// With a limit of 4, "ab\r\n" is complete, while "abcd" is malformed without a look at the next
// byte.
ReadResult HttpReader::readLine(std::string& line, std::size_t limit, bool zeroFails)
{
    line.clear();
    for (;;) {
        char byte = 0;
        std::size_t count = 0;
        const IoResult io = source.readSome(&byte, 1, count);
        if (io != IoResult::Ready) {
            return failureOf(io);
        }
        if (byte == '\0' && zeroFails) {
            why = ReplyFault::ZeroByte;
            return ReadResult::Malformed; // no header holds a zero byte
        }
        line.push_back(byte);
        if (byte == '\n') {
            return ReadResult::Complete;
        }
        if (line.size() >= limit) {
            // Cut by its limit: nothing after it can be trusted, and a line
            // of "0"s so cut is never the last chunk.
            why = ReplyFault::LongLine;
            return ReadResult::Malformed;
        }
    }
}

ReadResult HttpReader::readHead(ReplyHead& head)
{
    head = ReplyHead();
    std::size_t blockBytes = 0;
    bool statusRead = false;
    bool statusKnown = false;
    std::string line;
    for (;;) {
        // Cannot go below zero: readLine() gets at most left as its limit and completes no longer
        // line.
        const std::size_t left = rules.headerBlockLimit - blockBytes;
        if (left == 0) {
            why = ReplyFault::LongHeader;
            return ReadResult::Malformed;
        }
        const ReadResult result =
            readLine(line, std::min(rules.headerLineLimit, left), rules.zeroByteFails);
        // With a block limit of 100, a line limit of 80 and 60 bytes used, left is 40. A line that
        // reaches 40 bytes without an LF then counts as LongHeader, not LongLine.
        if (result != ReadResult::Complete) {
            // A line cut by what is left of the block is the block's fault.
            if (why == ReplyFault::LongLine && left < rules.headerLineLimit) {
                why = ReplyFault::LongHeader;
            }
            return result;
        }
        blockBytes += line.size();
        if (!statusRead) {
            // The first line is the status line, read by its code alone; a
            // reply that starts otherwise is no reply to trust.
            statusRead = true;
            const int code = statusCode(line, rules);
            if (code < 0 && rules.statusFailsAtOnce) {
                why = ReplyFault::NoStatusLine;
                return ReadResult::NoStatusLine;
            }
            // Without statusFailsAtOnce the rest of the head is still read and framed, and
            // NoStatusLine comes only at the empty line; the code stays 0.
            statusKnown = code >= 0;
            head.statusCode = statusKnown ? code : 0;
            head.oldVersion =
                line.compare(0, std::char_traits<char>::length(OldVersion), OldVersion) == 0;
            continue;
        }
        if (isEmptyLine(line, rules)) {
            frame(head, rules);
            if (!statusKnown) {
                why = ReplyFault::NoStatusLine;
                return ReadResult::NoStatusLine;
            }
            return ReadResult::Complete;
        }
        std::string name;
        std::string value;
        if (field(line, rules, name, value)) {
            head.fields.emplace_back(std::move(name), std::move(value));
        }
        // Kept with its line end, also when field() could not split it.
        head.lines.push_back(line);
    }
}

// Returns the three-digit code, or -1. The strict form wants digits and dots as the version and
// exactly one space; the loose form takes any run up to a blank, then any number of blanks. With
// two spaces before the 200, a line gives -1 when strict and 200 when loose.
int HttpReader::statusCode(const std::string& line, const ReplyRules& rules)
{
    const std::size_t prefix = std::char_traits<char>::length(StatusLinePrefix);
    if (line.compare(0, prefix, StatusLinePrefix) != 0) {
        return -1;
    }
    std::size_t at = prefix;
    if (rules.looseStatusLine) {
        while (at < line.size() && !isBlank(line[at]) && line[at] != '\r' && line[at] != '\n') {
            ++at;
        }
        while (at < line.size() && isBlank(line[at])) {
            ++at;
        }
    } else {
        const std::size_t versionStart = at;
        while (at < line.size() && (isDigit(line[at]) || line[at] == '.')) {
            ++at;
        }
        if (at == versionStart || at >= line.size() || line[at] != ' ') {
            return -1;
        }
        ++at;
    }
    int code = 0;
    for (int i = 0; i < StatusCodeDigits; ++i, ++at) {
        if (at >= line.size() || !isDigit(line[at])) {
            return -1;
        }
        code = code * DecimalBase + (line[at] - '0');
    }
    // A fourth digit makes it no status code, so 2000 is not read as 200.
    if (at < line.size() && isDigit(line[at])) {
        return -1;
    }
    return code;
}

// Splits a line into name and value in one of two ways. With colonAlone the first colon separates
// and blanks around the value go; otherwise a colon with a space separates and the value keeps any
// further blanks. "A:b" is therefore a field only in the first way.
bool HttpReader::field(const std::string& line, const ReplyRules& rules, std::string& name,
                       std::string& value)
{
    if (rules.colonAlone) {
        const std::string text = withoutLineEnd(line);
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos || colon == 0 || isBlank(text[0])) {
            return false; // a folded line, or no field at all
        }
        name = text.substr(0, colon);
        value = trimmedBlanks(text.substr(colon + 1));
        return true;
    }
    // As the client's records read a line: line ends at either side dropped,
    // the text ends at a zero byte.
    std::string text = line;
    const std::size_t first = line.find_first_not_of(CrLf);
    if (first != std::string::npos) {
        text = line.substr(first, line.find_last_not_of(CrLf) - first + 1);
    }
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
    const std::size_t separator = text.find(": ");
    if (separator == std::string::npos) {
        return false;
    }
    name = text.substr(0, separator);
    value = text.substr(separator + 2);
    return true;
}

bool HttpReader::sameName(const std::string& a, const char* b, const ReplyRules& rules)
{
    return rules.namesAnyCase ? lowered(a) == lowered(b) : a == b;
}

// Takes digits only, so a sign, a blank or an empty text fails. On failure value may hold the
// digits read so far and must not be used.
bool HttpReader::decimal(const std::string& text, std::uint64_t largest, std::uint64_t& value)
{
    value = 0;
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!isDigit(c)) {
            return false;
        }
        const unsigned digit = unsigned(c - '0');
        // Tested before multiplying, so value cannot wrap. With largest 255, "255" passes as 25 is
        // not above (255 - 5) / 10 = 25, while "256" fails as 25 is above (255 - 6) / 10 = 24.
        if (value > (largest - digit) / DecimalBase) {
            return false;
        }
        value = value * DecimalBase + digit;
    }
    return true;
}

// Takes repeated fields and comma lists as one list of items, compared as numbers. "5, 5" and "5,
// 05" are Valid with 5, "5, 6" is Conflict, and "-6" alone is Unusable. length stays 0 unless the
// result is Valid.
ReplyHead::Length HttpReader::lengthOf(const std::vector<std::string>& values,
                                       const ReplyRules& rules, std::uint64_t& length)
{
    length = 0;
    std::vector<std::string> items;
    for (const std::string& value : values) {
        for (const std::string& item : split(value, ',')) {
            items.push_back(trimmedBlanks(item));
        }
    }
    // Reached only without any length field; a field with an empty value gives one empty item and
    // ends as Unusable.
    if (items.empty()) {
        return ReplyHead::Length::Absent;
    }
    std::uint64_t first = 0;
    bool allSame = decimal(items.front(), rules.largestLength, first);
    for (const std::string& item : items) {
        std::uint64_t value = 0;
        allSame = allSame && decimal(item, rules.largestLength, value) && value == first;
    }
    if (allSame) {
        length = first;
        return ReplyHead::Length::Valid;
    }
    return items.size() == 1 ? ReplyHead::Length::Unusable : ReplyHead::Length::Conflict;
}

// Without codingList only a value that is exactly "chunked" counts, and anything else reads as
// Identity. With it, items are lowered and identity is dropped: "identity, chunked" is Chunked,
// while "gzip, chunked" and "chunked, chunked" are Unsupported.
ReplyHead::Coding HttpReader::codingOf(const std::vector<std::string>& values,
                                       const ReplyRules& rules)
{
    if (!rules.codingList) {
        const bool chunked = std::any_of(values.begin(), values.end(),
                                         [](const std::string& v) { return v == ChunkedCoding; });
        return chunked ? ReplyHead::Coding::Chunked : ReplyHead::Coding::Identity;
    }
    std::vector<std::string> list;
    for (const std::string& value : values) {
        for (const std::string& item : split(lowered(value), ',')) {
            const std::string name = trimmedBlanks(item);
            // A field or item that names no coding may be read as none or
            // as one not understood: the body's end would depend on it.
            if (name.empty()) {
                return ReplyHead::Coding::Unsupported;
            }
            if (name != IdentityCoding) {
                list.push_back(name);
            }
        }
    }
    if (list.empty()) {
        return ReplyHead::Coding::Identity;
    }
    return list.size() == 1 && list.front() == ChunkedCoding ? ReplyHead::Coding::Chunked
                                                             : ReplyHead::Coding::Unsupported;
}

void HttpReader::frame(ReplyHead& head, const ReplyRules& rules)
{
    // All values of a field are gathered first, because repeated fields have to be judged
    // together.
    std::vector<std::string> lengths;
    std::vector<std::string> codings;
    for (const auto& [name, value] : head.fields) {
        if (sameName(name, ContentLengthName, rules)) {
            lengths.push_back(value);
        } else if (sameName(name, TransferEncodingName, rules)) {
            codings.push_back(value);
        }
    }
    head.length = lengthOf(lengths, rules, head.contentLength);
    head.coding = codingOf(codings, rules);
    // A coding field that leaves the body uncoded, beside a length: one
    // reading frames the body by the length, another by the coding field,
    // to the end of the stream.
    if (rules.codingList && !codings.empty() && head.coding == ReplyHead::Coding::Identity &&
        head.length != ReplyHead::Length::Absent) {
        head.coding = ReplyHead::Coding::Unsupported;
    }
    head.framing = framingOf(head.length, head.coding, rules);
}

// Unusable is decided first, then Chunked, then the length; a valid length beside chunks is not
// used. A broken length rules the body out unless it is chunked and chunksIgnoreLength is set.
// With neither field, the body runs to the end of the stream.
ReplyHead::Framing HttpReader::framingOf(ReplyHead::Length length, ReplyHead::Coding coding,
                                         const ReplyRules& rules)
{
    const bool lengthBroken =
        length == ReplyHead::Length::Unusable || length == ReplyHead::Length::Conflict;
    // A reply whose end is unknown could be taken cut short as if it were
    // whole: a length that cannot be read ("-6", past the largest) or two
    // that disagree, or a coding that cannot be undone.
    if (coding == ReplyHead::Coding::Unsupported ||
        (lengthBroken && !(rules.chunksIgnoreLength && coding == ReplyHead::Coding::Chunked))) {
        return ReplyHead::Framing::Unusable;
    }
    if (coding == ReplyHead::Coding::Chunked) {
        return ReplyHead::Framing::Chunked;
    }
    return length == ReplyHead::Length::Valid ? ReplyHead::Framing::Sized
                                              : ReplyHead::Framing::ToEnd;
}

// Returns the size, or -1 when the line holds none. The loose form drops the line end, everything
// from ';' on and blanks around the digits. The strict form wants the digits at the very start,
// then CR LF, ';' or a blank. "1A;x=1" gives 1 * 16 + 10 = 26 in both.
std::int64_t HttpReader::chunkSize(const std::string& line, const ReplyRules& rules)
{
    std::uint64_t size = 0;
    if (rules.looseChunkLine) {
        const std::string text = withoutLineEnd(line);
        const std::size_t extension = text.find(';');
        const std::string digits =
            trimmedBlanks(extension == std::string::npos ? text : text.substr(0, extension));
        if (digits.empty()) {
            return -1;
        }
        for (const char c : digits) {
            const int digit = hexDigit(c);
            // With largestChunk 255, "ff" passes as 15 is not above (255 - 15) / 16 = 15, and
            // "100" fails at its last digit as 16 is above 255 / 16 = 15.
            if (digit < 0 || size > (rules.largestChunk - unsigned(digit)) / HexBase) {
                return -1;
            }
            size = size * HexBase + unsigned(digit);
        }
        return std::int64_t(size);
    }
    std::size_t at = 0;
    for (; at < line.size() && hexDigit(line[at]) >= 0; ++at) {
        size = size * HexBase + unsigned(hexDigit(line[at]));
        if (size > rules.largestChunk) {
            return -1;
        }
    }
    if (at == 0) {
        return -1;
    }
    const std::string rest = line.substr(at);
    const bool ends = rest == CrLf || (!rest.empty() && (rest[0] == ';' || isBlank(rest[0])));
    return ends ? std::int64_t(size) : -1;
}

// Only a body that runs to the end of the stream uses quietMs and started; the other two know
// their own end.
ReadResult HttpReader::readBody(const ReplyHead& head, BodySink& sink, int quietMs, bool started)
{
    switch (head.framing) {
    case ReplyHead::Framing::Sized:
        return readSized(head.contentLength, sink);
    case ReplyHead::Framing::ToEnd:
        return readToEnd(sink, quietMs, started);
    case ReplyHead::Framing::Chunked:
        return readChunked(sink);
    case ReplyHead::Framing::Unusable:
        break;
    }
    why = ReplyFaults::ofFraming(head);
    return ReadResult::Malformed;
}

ReadResult HttpReader::readSized(std::uint64_t length, BodySink& sink)
{
    // exact makes an early end of the stream come back as Ended. A length of 0 is Complete without
    // a read.
    return copy(length, true, sink, 0, false);
}

ReadResult HttpReader::readToEnd(BodySink& sink, int quietMs, bool started)
{
    return copy(std::numeric_limits<std::uint64_t>::max(), false, sink, quietMs, started);
}

// Reads a size line and its data in turn. Loose mode skips the empty line after the data when it
// meets it, and after a size of 0 reads one more line before it is Complete. Strict mode reads the
// line end after the data as a step of its own and stops right at the size of 0, so what follows
// stays in the source.
ReadResult HttpReader::readChunked(BodySink& sink)
{
    std::string line;
    for (;;) {
        ReadResult result = readLine(line, rules.chunkLineLimit, false);
        if (result == ReadResult::Malformed) {
            // Zero bytes do not fail here, so the only cause is a line past its limit, which is
            // reported as a bad size.
            why = ReplyFault::BadChunkSize;
        }
        if (result != ReadResult::Complete) {
            return result;
        }
        // lastChunk is a member and stays set after the call. If the stream ends before this line
        // arrives, the result is Ended although the last chunk was seen.
        if (lastChunk) {
            return ReadResult::Complete; // the line after the last chunk
        }
        if (!rules.strictChunks && line == CrLf) {
            continue;
        }
        const std::int64_t size = chunkSize(line, rules);
        if (size < 0) {
            // Skipping it would take whatever follows for the body.
            why = ReplyFault::BadChunkSize;
            return ReadResult::Malformed;
        }
        if (size == 0) {
            lastChunk = true;
            if (rules.strictChunks) {
                return ReadResult::Complete; // trailer fields are not read
            }
            continue;
        }
        // A chunk the sink has no room for fails before any of it is read.
        if (std::uint64_t(size) > sink.room()) {
            return ReadResult::PastRoom;
        }
        result = copy(std::uint64_t(size), true, sink, 0, false);
        if (result != ReadResult::Complete) {
            return result;
        }
        if (rules.strictChunks) {
            // The chunk's data ends with an empty line.
            result = readLine(line, rules.chunkLineLimit, false);
            // A line that is cut or not empty means that the data and its stated size disagree; a
            // stream that ends here stays Ended.
            if (result == ReadResult::Malformed ||
                (result == ReadResult::Complete && !withoutLineEnd(line).empty())) {
                why = ReplyFault::BadChunkEnd;
                return ReadResult::Malformed;
            }
            if (result != ReadResult::Complete) {
                return result;
            }
        }
    }
}

// Moves up to wanted bytes from the source to the sink. With exact all of them must come; without
// it the end of the stream, or quietMs without a byte, is a proper end.
ReadResult HttpReader::copy(std::uint64_t wanted, bool exact, BodySink& sink, int quietMs,
                            bool started)
{
    // One buffer per reader, of a fixed size.
    if (!block) {
        block.reset(new char[rules.blockBytes]);
    }
    while (wanted > 0) {
        // Never asks for more than is wanted, so bytes after the body or chunk stay in the source.
        // With blocks of 4096 and 5000 wanted, full reads take 4096 and then 904.
        const std::size_t size =
            std::size_t(std::min<std::uint64_t>(wanted, std::uint64_t(rules.blockBytes)));
        std::size_t count = 0;
        // The short wait applies only once the body has begun, by the caller's word or by bytes
        // this reader has taken; until then a slow first byte gets the source's idle limit.
        const bool waitQuiet = quietMs > 0 && (started || taken > 0);
        const IoResult io = waitQuiet ? source.readSomeWithin(block.get(), size, count, quietMs)
                                      : source.readSome(block.get(), size, count);
        if (io == IoResult::End && !exact) {
            return ReadResult::Complete;
        }
        if (io == IoResult::TimedOut && waitQuiet) {
            // Quiet for long enough after the body: the peer kept the
            // connection open after the whole of it.
            return ReadResult::Complete;
        }
        if (io != IoResult::Ready) {
            return failureOf(io);
        }
        if (!sink.take(block.get(), count)) {
            return ReadResult::Refused;
        }
        taken += count;
        // Cannot pass zero, as the source gives at most size bytes and size is at most wanted.
        wanted -= count;
    }
    return ReadResult::Complete;
}
