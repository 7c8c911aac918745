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
    return HttpReader::decimal(text.toStdString(), ReplyRules::DownloadLargest, value)
               ? qint64(value)
               : -1;
}

// The record's states are the reader's, in the same order.
static_assert(int(resp_header::LengthAbsent) == int(ReplyHead::Length::Absent) &&
                  int(resp_header::LengthValid) == int(ReplyHead::Length::Valid) &&
                  int(resp_header::LengthUnusable) == int(ReplyHead::Length::Unusable) &&
                  int(resp_header::LengthConflict) == int(ReplyHead::Length::Conflict),
              "length states in the reader's order");
static_assert(int(resp_header::CodingIdentity) == int(ReplyHead::Coding::Identity) &&
                  int(resp_header::CodingChunked) == int(ReplyHead::Coding::Chunked) &&
                  int(resp_header::CodingUnsupported) == int(ReplyHead::Coding::Unsupported),
              "codings in the reader's order");

} // namespace

resp_header::LengthState lengthState(ReplyHead::Length length)
{
    return resp_header::LengthState(length);
}

resp_header::Coding coding(ReplyHead::Coding coding)
{
    return resp_header::Coding(coding);
}

resp_header fromHead(const ReplyHead& head)
{
    const ReplyRules rules = ReplyRules::download();
    resp_header parsed;
    parsed.status_code = head.statusCode;
    parsed.length_state = lengthState(head.length);
    parsed.content_length =
        head.length == ReplyHead::Length::Valid ? qint64(head.contentLength) : 0;
    parsed.coding = coding(head.coding);
    bool rangeSeen = false;
    bool typeSeen = false;
    for (const auto& [name, text] : head.fields) {
        const QByteArray value = QByteArray::fromStdString(text);
        if (!rangeSeen && HttpReader::sameName(name, "Content-Range", rules)) {
            rangeSeen = true;
            contentRange(value, parsed.range_first, parsed.range_last, parsed.range_total);
        } else if (!typeSeen && HttpReader::sameName(name, "Content-Type", rules)) {
            typeSeen = true;
            const QByteArray type = contentType(value);
            std::memcpy(parsed.content_type, type.constData(), size_t(type.size()));
            parsed.content_type[type.size()] = '\0';
        }
    }
    return parsed;
}

resp_header parse(const char* text)
{
    if (text == nullptr) {
        return resp_header();
    }
    // What the header holds so far counts, whether or not it ended.
    const ReplyRules rules = ReplyRules::download();
    TextSource source{std::string(text)};
    HttpReader reader(source, rules);
    ReplyHead head;
    reader.readHead(head);
    HttpReader::frame(head, rules);
    return fromHead(head);
}

QByteArray contentType(const QByteArray& value)
{
    int end = 0;
    while (end < value.size() && !isBlank(value.at(end))) {
        ++end;
    }
    return value.left(qMin(end, resp_header::ContentTypeBytes - 1));
}

bool isSuccess(int status)
{
    return status >= StatusOkFirst && status <= StatusOkLast;
}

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
    const qint64 whole = totalText == "*" ? -1 : decimalLength(totalText);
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
    if (header.status_code != StatusPartial || header.range_first != offset ||
        header.range_last != size - 1 || header.range_total != size) {
        return false;
    }
    return header.coding != resp_header::CodingIdentity ||
           header.length_state == resp_header::LengthAbsent ||
           (header.length_state == resp_header::LengthValid &&
            header.content_length == size - offset);
}

} // namespace ResponseHeader
