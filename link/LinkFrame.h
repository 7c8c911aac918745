#pragma once

#include <cstddef>

// Byte layout of the frames exchanged with the vehicle's control host and
// ground host. Both link threads and the tests use these definitions.
namespace LinkFrame {

// Start byte of the frames each host sends (and of every frame we send).
constexpr unsigned char ControlStart = 0xAA;
constexpr unsigned char GroundStart = 0xBB;
// Second byte of the frames we send.
constexpr unsigned char SentSecond = 0xAF;

// Command codes.
constexpr unsigned char CommandVersion = 0x00;
constexpr unsigned char CommandHeartbeat = 0x04;

// The heartbeat reply: command 0x04 with data 0x01 (AA AF 04 01 01 5F).
constexpr unsigned char HeartbeatReplyData = 0x01;

// A sent frame: start, second byte, command, length, one data byte, checksum.
constexpr std::size_t SentFrameSize = 6;
constexpr unsigned char SentDataLength = 0x01;

// One receive reads at most this many bytes and interprets them as one frame.
constexpr std::size_t ReceiveBufferSize = 100;

// Offsets inside a received frame.
constexpr std::size_t StartOffset = 0;
constexpr std::size_t CommandOffset = 2;
constexpr std::size_t HardTypeOffset = 4;
constexpr std::size_t HardVerOffset = 5;
constexpr std::size_t SoftVerOffset = 7;
constexpr std::size_t ProtocolVerOffset = 9;
constexpr std::size_t BootVerOffset = 11;
// Bytes a version frame must span for every field to be read.
constexpr std::size_t VersionFrameSize = 13;

// What a received frame means on a given link.
enum class Kind
{
    Ignored,
    Version,
    Heartbeat,
};

struct Version
{
    char hardType = 0;
    int hardVer = 0;
    int softVer = 0;
    int protocolVer = 0;
    int bootVer = 0;
};

// Builds the six-byte frame for cmd and data, checksum included.
void build(char cmd, char data, unsigned char (&frame)[SentFrameSize]);

// The checksum of a sent frame: low eight bits of the sum of bytes 0 to 4.
unsigned char checksum(const unsigned char* frame);

// Recognition per link. frame must hold at least CommandOffset + 1 bytes (the
// receive buffer is zero-filled before each receive, so it always does).
Kind controlKind(const unsigned char* frame);
Kind groundKind(const unsigned char* frame);

// Decodes a version frame; frame must hold at least VersionFrameSize bytes.
Version decodeVersion(const unsigned char* frame);

// Bytes a receive must hold before its frame can be recognised: the start
// byte up to the command.
constexpr std::size_t RecognisedSize = CommandOffset + 1;

// The receive buffer of a link thread. Each receive is one frame, read from
// the buffer's first byte, with zeros for bytes that did not come. Only a
// receive too short to show its command that begins with the link's start
// byte (TCP split a frame after its first one or two bytes) is not a frame
// yet: its bytes stay at the front and the next receive completes them, so
// that a split heartbeat is not read as a version frame of zeros. Any other
// short receive (the tail of a split frame, say) is a frame as before.
class ReceiveBuffer
{
public:
    // start: the first byte of the frames the host of this link sends.
    explicit ReceiveBuffer(unsigned char start) : start(start) {}

    // Zero-fills the buffer behind the kept bytes; the next receive goes to
    // next(), at most room() bytes.
    void prepare();
    unsigned char* next() { return bytes + kept; }
    std::size_t room() const { return ReceiveBufferSize - kept; }

    // Counts a receive of count bytes at next(). True when the buffer now
    // holds a frame to interpret; false when the bytes are kept for the next
    // receive.
    bool received(std::size_t count);

    // The frame, ReceiveBufferSize bytes, valid after received() was true.
    const unsigned char* frame() const { return bytes; }
    // Bytes kept from earlier receives.
    std::size_t pending() const { return kept; }
    // Drops kept bytes (a new connection starts empty).
    void clear() { kept = 0; }

private:
    unsigned char bytes[ReceiveBufferSize] = {};
    std::size_t kept = 0;
    unsigned char start;
};

} // namespace LinkFrame
