#include "ResponseHeader.h"

#include <cstring>
#include <limits>

namespace ResponseHeader {

namespace {

constexpr qint64 MaxLength = std::numeric_limits<qint64>::max();
constexpr int StatusDigits = 3;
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

QByteArray trimmedBlanks(const QByteArray& text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isBlank(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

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

} // namespace

resp_header parse(const char* text)
{
    resp_header parsed;
    if (text == nullptr) {
        return parsed;
    }
    const QByteArray header(text);
    parsed.status_code = statusCode(header);

    QList<QByteArray> lengths;
    QList<QByteArray> codings;
    bool rangeSeen = false;
    bool typeSeen = false;
    for (QByteArray line : header.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const int colon = line.indexOf(':');
        if (colon <= 0 || isBlank(line.at(0))) {
            continue; // the status line, a folded line, or no field at all
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = trimmedBlanks(line.mid(colon + 1));
        if (name == "content-length") {
            lengths.append(value);
        } else if (name == "transfer-encoding") {
            codings.append(value);
        } else if (name == "content-range" && !rangeSeen) {
            rangeSeen = true;
            contentRange(value, parsed.range_first, parsed.range_last, parsed.range_total);
        } else if (name == "content-type" && !typeSeen) {
            typeSeen = true;
            const QByteArray type = contentType(value);
            std::memcpy(parsed.content_type, type.constData(), size_t(type.size()));
            parsed.content_type[type.size()] = '\0';
        }
    }
    parsed.length_state = lengthState(lengths, parsed.content_length);
    parsed.coding = coding(codings);
    return parsed;
}

int statusCode(const QByteArray& text)
{
    // The status line is the first line, and nothing else is: a reply that
    // starts otherwise has no status to trust.
    if (!text.startsWith("HTTP/")) {
        return 0;
    }
    int i = 0;
    while (i < text.size() && !isBlank(text.at(i)) && text.at(i) != '\r' && text.at(i) != '\n') {
        ++i;
    }
    while (i < text.size() && isBlank(text.at(i))) {
        ++i;
    }
    int code = 0;
    int digits = 0;
    while (i < text.size() && digits < StatusDigits && isDigit(text.at(i))) {
        code = code * DecimalBase + (text.at(i) - '0');
        ++i;
        ++digits;
    }
    const bool ended = i == text.size() || !isDigit(text.at(i));
    return digits == StatusDigits && ended ? code : 0;
}

resp_header::LengthState lengthState(const QList<QByteArray>& values, qint64& length)
{
    length = 0;
    QList<QByteArray> items;
    for (const QByteArray& value : values) {
        for (const QByteArray& item : value.split(',')) {
            items.append(trimmedBlanks(item));
        }
    }
    if (items.isEmpty()) {
        return resp_header::LengthAbsent;
    }
    const qint64 first = decimalLength(items.first());
    bool allSame = first >= 0;
    for (const QByteArray& item : items) {
        allSame = allSame && decimalLength(item) == first;
    }
    if (allSame) {
        length = first;
        return resp_header::LengthValid;
    }
    return items.size() == 1 ? resp_header::LengthUnusable : resp_header::LengthConflict;
}

resp_header::Coding coding(const QList<QByteArray>& values)
{
    QList<QByteArray> list;
    for (const QByteArray& value : values) {
        for (const QByteArray& item : value.toLower().split(',')) {
            const QByteArray name = trimmedBlanks(item);
            if (!name.isEmpty() && name != "identity") {
                list.append(name);
            }
        }
    }
    if (list.isEmpty()) {
        return resp_header::CodingIdentity;
    }
    return list.size() == 1 && list.first() == "chunked" ? resp_header::CodingChunked
                                                         : resp_header::CodingUnsupported;
}

QByteArray contentType(const QByteArray& value)
{
    int end = 0;
    while (end < value.size() && !isBlank(value.at(end))) {
        ++end;
    }
    return value.left(qMin(end, resp_header::ContentTypeBytes - 1));
}

bool isComplete(const char* text, int length)
{
    if (length >= 2 && text[length - 1] == '\n' && text[length - 2] == '\n') {
        return true;
    }
    return length >= 3 && text[length - 1] == '\n' && text[length - 2] == '\r' &&
           text[length - 3] == '\n';
}

qint64 chunkSize(const QByteArray& line)
{
    const int extensions = line.indexOf(';');
    const QByteArray digits = trimmedBlanks(extensions < 0 ? line : line.left(extensions));
    if (digits.isEmpty()) {
        return -1;
    }
    qint64 value = 0;
    for (const char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0 || value > (MaxLength - digit) / HexBase) {
            return -1;
        }
        value = value * HexBase + digit;
    }
    return value;
}

qint64 decimalLength(const QByteArray& text)
{
    if (text.isEmpty()) {
        return -1;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (!isDigit(c)) {
            return -1;
        }
        const int digit = c - '0';
        if (value > (MaxLength - digit) / DecimalBase) {
            return -1;
        }
        value = value * DecimalBase + digit;
    }
    return value;
}

bool isSuccess(int status)
{
    return status >= StatusOkFirst && status <= StatusOkLast;
}

Framing framing(const resp_header& header)
{
    if (header.coding == resp_header::CodingUnsupported) {
        return Framing::Unusable;
    }
    if (header.coding == resp_header::CodingChunked) {
        return Framing::Chunked;
    }
    switch (header.length_state) {
    case resp_header::LengthValid:
        return Framing::Sized;
    case resp_header::LengthAbsent:
        return Framing::ToEnd;
    case resp_header::LengthUnusable:
    case resp_header::LengthConflict:
        break;
    }
    // A length that cannot be read ("-6", "crap", past 64 bits) or two that
    // disagree leave the body's end unknown: such a reply could be stored cut
    // short as if it were whole.
    return Framing::Unusable;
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
