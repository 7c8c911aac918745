// The one reply reader (HttpReader) on any reply, with the client's and the
// download's rules: its header and body from a text source, read once in
// one piece and once a byte at a time, must come out the same, and what it
// says must hold of the body it gave.
#include "FuzzCheck.h"
#include "HttpReader.h"
#include "StringSink.h"
#include "TextSource.h"

#include <cstdint>
#include <string>

namespace {

struct Outcome
{
    ReadResult head = ReadResult::Complete;
    ReplyHead record;
    ReadResult body = ReadResult::Complete;
    std::string taken;
    std::uint64_t counted = 0;
};

Outcome readAll(const std::string& reply, const ReplyRules& rules, std::size_t piece)
{
    Outcome out;
    TextSource source(reply, piece);
    HttpReader reader(source, rules);
    out.head = reader.readHead(out.record);
    if (out.head == ReadResult::Complete && out.record.framing != ReplyHead::Framing::Unusable) {
        StringSink sink(out.taken);
        out.body = reader.readBody(out.record, sink);
        out.counted = reader.bodyBytes();
    }
    return out;
}

void check(const std::string& reply, const ReplyRules& rules)
{
    const Outcome whole = readAll(reply, rules, 0);
    const Outcome bytes = readAll(reply, rules, 1);
    // How the source cuts its bytes changes nothing.
    FUZZ_CHECK(whole.head == bytes.head && whole.body == bytes.body);
    FUZZ_CHECK(whole.taken == bytes.taken);
    FUZZ_CHECK(whole.record.statusCode == bytes.record.statusCode);
    FUZZ_CHECK(whole.record.framing == bytes.record.framing);

    const ReplyHead& head = whole.record;
    FUZZ_CHECK(head.statusCode >= 0 && head.statusCode <= 999);
    FUZZ_CHECK(whole.counted == whole.taken.size());
    FUZZ_CHECK(whole.taken.size() <= reply.size());
    if (whole.head != ReadResult::Complete) {
        FUZZ_CHECK(whole.taken.empty());
        return;
    }
    if (head.framing == ReplyHead::Framing::Sized) {
        FUZZ_CHECK(head.length == ReplyHead::Length::Valid);
        FUZZ_CHECK(head.contentLength <= rules.largestLength);
        // Exactly the length, or less when the stream ended first.
        FUZZ_CHECK(whole.body == ReadResult::Complete ? whole.taken.size() == head.contentLength
                                                      : whole.taken.size() < head.contentLength);
        FUZZ_CHECK(whole.body == ReadResult::Complete || whole.body == ReadResult::Ended);
    }
    if (head.framing == ReplyHead::Framing::ToEnd) {
        // The text source ends its stream: a body to the end is always whole.
        FUZZ_CHECK(whole.body == ReadResult::Complete);
        FUZZ_CHECK(
            reply.size() >= whole.taken.size() &&
            reply.compare(reply.size() - whole.taken.size(), std::string::npos, whole.taken) == 0);
    }
    if (head.framing == ReplyHead::Framing::Chunked) {
        FUZZ_CHECK(head.coding == ReplyHead::Coding::Chunked);
        FUZZ_CHECK(whole.body != ReadResult::Refused && whole.body != ReadResult::PastRoom);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    check(reply, ReplyRules::client());
    check(reply, ReplyRules::download());
    return 0;
}
