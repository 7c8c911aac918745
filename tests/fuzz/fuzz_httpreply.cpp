// HTTPClient::readHeader and readBody (the reply reader with the client's
// rules, over the session) on a connection whose peer sends the fuzzer's
// bytes and then ends the stream: what get does with a reply.
#include "FuzzCheck.h"
#include "HTTPClient.h"

#include <cstdint>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A short idle limit: the peer has always ended its stream, so no read waits.
constexpr int IdleLimitMs = 1000;
const HTTPSession::Limits Limits{IdleLimitMs, IdleLimitMs};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return 0;
    }
    // The whole reply fits the socket's buffer (the inputs are bounded), so
    // one thread can send it all before reading.
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(ends[1], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(ends[1], SHUT_WR);

    HTTPClient client(Limits);
    HTTPSession session(Limits);
    session.socketFd = ends[0];
    HTTPResponse response;
    std::string body = "old|";
    if (client.readHeader(session, response)) {
        const bool ok = client.readBody(session, response, body);
        FUZZ_CHECK(body.compare(0, 4, "old|") == 0);
        const std::size_t got = body.size() - 4;
        FUZZ_CHECK(got <= sent);
        FUZZ_CHECK(response.receivedLength == got);
        if (ok && response.chunked) {
            FUZZ_CHECK(response.lastChunk && response.chunkRemaining == 0);
        }
        if (ok && !response.chunked && response.headers.count("Content-Length") != 0) {
            FUZZ_CHECK(got == response.contentLength);
        }
    }
    FUZZ_CHECK(response.statusCode == 0 || sent > 0);
    ::close(ends[1]);
    return 0; // the session closes its end
}
