// The download's header rules (the reply reader's download rules, and the
// record ResponseHeader makes of them) on any header text, and its chunk-size
// rule on any line.
#include "FuzzCheck.h"
#include "HttpReader.h"
#include "ResponseHeader.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The thread's own header read never keeps a zero byte; the text ends at one.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const resp_header h = ResponseHeader::parse(text.data());

    FUZZ_CHECK(h.status_code >= 0 && h.status_code <= 999);
    FUZZ_CHECK(std::memchr(h.content_type, '\0', sizeof h.content_type) != nullptr);
    FUZZ_CHECK(h.content_length >= 0);
    FUZZ_CHECK(h.length_state == resp_header::LengthValid || h.content_length == 0);
    if (h.length_state != resp_header::LengthAbsent) {
        // Only a field of that name (any case) gives a length state.
        const QByteArray lower = QByteArray(text.data()).toLower();
        FUZZ_CHECK(lower.contains("content-length"));
    }
    // The record's states are the reader's, in the same order.
    const ReplyHead::Framing framing = HttpReader::framingOf(
        ReplyHead::Length(h.length_state), ReplyHead::Coding(h.coding), ReplyRules::download());
    if (framing == ReplyHead::Framing::Sized) {
        FUZZ_CHECK(h.length_state == resp_header::LengthValid);
    }

    // A size that is read is the line's own hexadecimal number.
    const QByteArray line(text.data(), int(size));
    const qint64 chunk = HttpReader::chunkSize(line.toStdString(), ReplyRules::download());
    FUZZ_CHECK(chunk >= -1);
    if (chunk >= 0) {
        const int end = line.indexOf(';');
        const QByteArray digits = (end < 0 ? line : line.left(end)).trimmed();
        bool ok = false;
        FUZZ_CHECK(digits.toLongLong(&ok, 16) == chunk && ok);
    }
    return 0;
}
