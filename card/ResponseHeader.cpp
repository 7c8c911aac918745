/*
 * Turns a reply's header text into a resp_header record and answers questions about it. parse()
 * has HttpReader read and frame the head, and fromHead() copies the result into the record, with
 * contentRange() and contentType() taking apart two of the fields. framing() goes the other way:
 * it maps the record's states back to ReplyHead's and leaves the decision to HttpReader. Both
 * directions use ReplyRules::download(), so the header and the framing are judged by the same
 * rules.
 */
#include "ResponseHeader.h"

#include "HttpReader.h"
#include "TextSource.h"

#include <cstring>
#include <string>

namespace ResponseHeader {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A plain decimal number that fits 63 bits, or -1.
qint64 decimalLength(const QByteArray& text)
{
    std::uint64_t value = 0;
    // Lengths are never negative, so -1 is free to mean failure, and callers need only test for a
    // value below 0.
    return HttpReader::decimal(text.toStdString(), ReplyRules::DownloadLargest, value)
               ? qint64(value)
               : -1;
}

// The inverse of lengthState() below; the two must be changed together, or a record would be
// framed by another state than the one read. A value that matches no case counts as Absent.
ReplyHead::Length lengthOfState(resp_header::LengthState state)
{
    switch (state) {
    case resp_header::LengthValid:
        return ReplyHead::Length::Valid;
    case resp_header::LengthUnusable:
        return ReplyHead::Length::Unusable;
    case resp_header::LengthConflict:
        return ReplyHead::Length::Conflict;
    case resp_header::LengthAbsent:
        break;
    }
    return ReplyHead::Length::Absent;
}

// The inverse of coding() below, with Identity as the result for a value that matches no case.
ReplyHead::Coding codingOf(resp_header::Coding coding)
{
    switch (coding) {
    case resp_header::CodingChunked:
        return ReplyHead::Coding::Chunked;
    case resp_header::CodingUnsupported:
        return ReplyHead::Coding::Unsupported;
    case resp_header::CodingIdentity:
        break;
    }
    return ReplyHead::Coding::Identity;
}

} // namespace

resp_header::LengthState lengthState(ReplyHead::Length length)
{
    switch (length) {
    case ReplyHead::Length::Valid:
        return resp_header::LengthValid;
    case ReplyHead::Length::Unusable:
        return resp_header::LengthUnusable;
    case ReplyHead::Length::Conflict:
        return resp_header::LengthConflict;
    case ReplyHead::Length::Absent:
        break;
    }
    return resp_header::LengthAbsent;
}

resp_header::Coding coding(ReplyHead::Coding coding)
{
    switch (coding) {
    case ReplyHead::Coding::Chunked:
        return resp_header::CodingChunked;
    case ReplyHead::Coding::Unsupported:
        return resp_header::CodingUnsupported;
    case ReplyHead::Coding::Identity:
        break;
    }
    return resp_header::CodingIdentity;
}

resp_header fromHead(const ReplyHead& head)
{
    const ReplyRules rules = ReplyRules::download();
    resp_header parsed;
    parsed.status_code = head.statusCode;
    parsed.length_state = lengthState(head.length);
    // The length is 0 unless it is valid, so a reader of the record must look at length_state
    // first to tell an empty body from an unknown length.
    parsed.content_length =
        head.length == ReplyHead::Length::Valid ? qint64(head.contentLength) : 0;
    parsed.coding = coding(head.coding);
    // Only the first field of each of these names counts. A later one is passed over even when the
    // first held nothing usable.
    bool rangeSeen = false;
    bool typeSeen = false;
    for (const auto& [name, text] : head.fields) {
        const QByteArray value = QByteArray::fromStdString(text);
        if (!rangeSeen && HttpReader::sameName(name, "Content-Range", rules)) {
            rangeSeen = true;
            // The result can be ignored: contentRange() writes its outputs only on success, so a
            // malformed value leaves the record's range as it was constructed.
            contentRange(value, parsed.range_first, parsed.range_last, parsed.range_total);
        } else if (!typeSeen && HttpReader::sameName(name, "Content-Type", rules)) {
            typeSeen = true;
            const QByteArray type = contentType(value);
            // The copy relies on contentType() returning at most ContentTypeBytes - 1 bytes, which
            // leaves a place for the closing zero.
            std::memcpy(parsed.content_type, type.constData(), size_t(type.size()));
            parsed.content_type[type.size()] = '\0';
        }
    }
    return parsed;
}

resp_header parse(const char* text)
{
    if (text == nullptr) {
        // A std::string cannot be built from a null pointer, so null gives a default record here.
        return resp_header();
    }
    // What the header holds so far counts, whether or not it ended.
    const ReplyRules rules = ReplyRules::download();
    TextSource source{std::string(text)};
    HttpReader reader(source, rules);
    ReplyHead head;
    reader.readHead(head);
    // Framing has to come before fromHead(), which copies the length and the coding out of head.
    HttpReader::frame(head, rules);
    return fromHead(head);
}

QByteArray contentType(const QByteArray& value)
{
    int end = 0;
    // Only a blank ends the token: "text/html; charset=utf-8" gives "text/html;" with its
    // semicolon, and a value that starts with a blank gives an empty type.
    while (end < value.size() && !isBlank(value.at(end))) {
        ++end;
    }
    return value.left(qMin(end, resp_header::ContentTypeBytes - 1));
}

bool isSuccess(int status)
{
    return status >= StatusOkFirst && status <= StatusOkLast;
}

Framing framing(const resp_header& header)
{
    switch (HttpReader::framingOf(lengthOfState(header.length_state), codingOf(header.coding),
                                  ReplyRules::download())) {
    case ReplyHead::Framing::Sized:
        return Framing::Sized;
    case ReplyHead::Framing::ToEnd:
        return Framing::ToEnd;
    case ReplyHead::Framing::Chunked:
        return Framing::Chunked;
    case ReplyHead::Framing::Unusable:
        break;
    }
    return Framing::Unusable;
}

// Takes "bytes first-last/total", where total may be "*". For "bytes 100-199/200" the dash is at 3
// and the slash at 7 of the rest, which gives 100, 199 and 200. The outputs are set only after
// every check has passed.
bool contentRange(const QByteArray& value, qint64& first, qint64& last, qint64& total)
{
    const QByteArray unit = "bytes ";
    if (!value.startsWith(unit)) {
        return false;
    }
    const QByteArray range = value.mid(unit.size());
    const int dash = range.indexOf('-');
    const int slash = range.indexOf('/');
    if (dash <= 0 || slash <= dash + 1) {
        return false;
    }
    const qint64 from = decimalLength(range.left(dash));
    const qint64 to = decimalLength(range.mid(dash + 1, slash - dash - 1));
    const QByteArray totalText = range.mid(slash + 1);
    // An unknown total and a broken one both become -1, so the check below looks at the text again
    // to tell them apart.
    const qint64 whole = totalText == "*" ? -1 : decimalLength(totalText);
    // The last position is inclusive: with a total of 200 it can be 199 at most. A range of one
    // byte, first equal to last, is allowed.
    if (from < 0 || to < from || (whole < 0 && totalText != "*") || (whole >= 0 && to >= whole)) {
        return false;
    }
    first = from;
    last = to;
    total = whole;
    return true;
}

bool continuesFrom(const resp_header& header, qint64 offset, qint64 size)
{
    // The range must run from offset to the file's very end. For offset 100 and size 200 that is
    // 100-199/200; a total of "*" is -1 and does not match.
    if (header.status_code != StatusPartial || header.range_first != offset ||
        header.range_last != size - 1 || header.range_total != size) {
        return false;
    }
    // With a transfer coding the length is not compared. Without one it may be absent, but if
    // given it must be valid and equal the rest, 100 bytes for offset 100 of 200; an unusable or
    // conflicting length is refused.
    return header.coding != resp_header::CodingIdentity ||
           header.length_state == resp_header::LengthAbsent ||
           (header.length_state == resp_header::LengthValid &&
            header.content_length == size - offset);
}

} // namespace ResponseHeader
