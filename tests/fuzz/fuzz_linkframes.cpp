// The frame recognition and decoding of both link threads: the fuzzer's bytes
// arrive in receives of the sizes its first bytes choose, through the same
// receive buffer the threads use.
#include "FuzzCheck.h"
#include "LinkFrame.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LinkFrame::ReceiveBuffer control(LinkFrame::ControlStart);
    LinkFrame::ReceiveBuffer ground(LinkFrame::GroundStart);
    std::size_t at = 0;
    while (at < size) {
        // One byte says how many of the following bytes one receive returns.
        const std::size_t wanted = 1 + data[at] % LinkFrame::ReceiveBufferSize;
        ++at;
        for (LinkFrame::ReceiveBuffer* buffer : {&control, &ground}) {
            buffer->prepare();
            const std::size_t before = buffer->pending();
            FUZZ_CHECK(before < LinkFrame::RecognisedSize);
            std::size_t count = wanted;
            if (count > size - at) {
                count = size - at;
            }
            if (count > buffer->room()) {
                count = buffer->room();
            }
            if (count == 0) {
                continue; // an empty receive is the end of the stream
            }
            std::memcpy(buffer->next(), data + at, count);
            if (!buffer->received(count)) {
                FUZZ_CHECK(before + count < LinkFrame::RecognisedSize);
                FUZZ_CHECK(buffer->frame()[0] ==
                           (buffer == &control ? LinkFrame::ControlStart : LinkFrame::GroundStart));
                FUZZ_CHECK(buffer->pending() == before + count);
                continue;
            }
            FUZZ_CHECK(buffer->pending() == 0);
            const unsigned char* frame = buffer->frame();
            // Bytes that did not come read as zeros.
            for (std::size_t i = before + count; i < LinkFrame::ReceiveBufferSize; ++i) {
                FUZZ_CHECK(frame[i] == 0);
            }
            if (buffer == &control) {
                const LinkFrame::Kind kind = LinkFrame::controlKind(frame);
                if (kind == LinkFrame::Kind::Version) {
                    const LinkFrame::Version v = LinkFrame::decodeVersion(frame);
                    for (int value : {v.hardVer, v.softVer, v.protocolVer, v.bootVer}) {
                        FUZZ_CHECK(value >= -32768 && value <= 32767);
                    }
                }
                FUZZ_CHECK(kind == LinkFrame::Kind::Ignored ||
                           frame[LinkFrame::StartOffset] == LinkFrame::ControlStart);
            } else {
                const LinkFrame::Kind kind = LinkFrame::groundKind(frame);
                FUZZ_CHECK(kind != LinkFrame::Kind::Version);
                FUZZ_CHECK(kind == LinkFrame::Kind::Ignored ||
                           frame[LinkFrame::StartOffset] == LinkFrame::GroundStart);
            }
        }
        at += (wanted < size - at) ? wanted : size - at;
    }
    // The reply frame is the same for any command and data.
    if (size >= 2) {
        unsigned char reply[LinkFrame::SentFrameSize];
        LinkFrame::build(static_cast<char>(data[0]), static_cast<char>(data[1]), reply);
        FUZZ_CHECK(reply[5] == static_cast<unsigned char>(0x5A + data[0] + data[1]));
    }
    return 0;
}
