/*
 * Builds the frames that are sent and interprets those that come in. For each receive the order is
 * prepare(), the read into next(), then received(); only when that returns true is the frame
 * classified for its link and, if it is a version, decoded.
 */
#include "LinkFrame.h"

#include <cstring>

namespace LinkFrame {

namespace {

// A big-endian 16-bit number whose high byte carries the sign.
int signedWord(const unsigned char* frame, std::size_t offset)
{
    // Only the high byte is signed: FF FE gives -1 * 256 + 254 = -2, and 01 02 gives 258.
    return static_cast<signed char>(frame[offset]) * 256 + frame[offset + 1];
}

} // namespace

unsigned char checksum(const unsigned char* frame)
{
    unsigned int sum = 0;
    // Stops before the last byte, so build() can call this while the checksum byte is still unset.
    for (std::size_t i = 0; i + 1 < SentFrameSize; ++i) {
        sum += frame[i];
    }
    return static_cast<unsigned char>(sum & 0xFFu);
}

void build(char cmd, char data, unsigned char (&frame)[SentFrameSize])
{
    frame[0] = ControlStart;
    frame[1] = SentSecond;
    frame[2] = static_cast<unsigned char>(cmd);
    frame[3] = SentDataLength;
    frame[4] = static_cast<unsigned char>(data);
    frame[5] = checksum(frame);
}

Kind controlKind(const unsigned char* frame)
{
    if (frame[StartOffset] != ControlStart) {
        return Kind::Ignored;
    }
    switch (frame[CommandOffset]) {
    case CommandVersion:
        return Kind::Version;
    case CommandHeartbeat:
        return Kind::Heartbeat;
    default:
        return Kind::Ignored;
    }
}

Kind groundKind(const unsigned char* frame)
{
    if (frame[StartOffset] == GroundStart && frame[CommandOffset] == CommandHeartbeat) {
        return Kind::Heartbeat;
    }
    return Kind::Ignored;
}

void ReceiveBuffer::prepare()
{
    std::memset(bytes + kept, 0, ReceiveBufferSize - kept);
}

bool ReceiveBuffer::received(std::size_t count)
{
    // The count is capped at room(), so kept can never run past the buffer.
    const std::size_t total = kept + (count < room() ? count : room());
    if (total < RecognisedSize && bytes[StartOffset] == start) {
        kept = total;
        return false;
    }
    // Only the count is reset; the bytes stay readable through frame() until the next prepare().
    kept = 0;
    return true;
}

Version decodeVersion(const unsigned char* frame)
{
    Version v;
    v.hardType = static_cast<char>(frame[HardTypeOffset]);
    v.hardVer = signedWord(frame, HardVerOffset);
    v.softVer = signedWord(frame, SoftVerOffset);
    v.protocolVer = signedWord(frame, ProtocolVerOffset);
    v.bootVer = signedWord(frame, BootVerOffset);
    return v;
}

} // namespace LinkFrame
