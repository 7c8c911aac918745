#include "HTTPSession.h"

#include "SocketIo.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Largest piece of one receive in readLimit.
constexpr int ReadLimitPiece = 1024;

// Per thread: only the thread that asked for it is cancelled.
thread_local int cancelFd = -1;

// A raised cancel descriptor wins over a socket that is ready, not only over
// one that makes the call wait: a cancelled thread stops at its next call.
// Leaves errno at ECANCELED when true.
bool cancelled()
{
    return cancelFd >= 0 && SocketIo::pause(cancelFd, 0) == IoResult::Woken;
}

// What send and read return without touching the socket, or nothing when
// they go on: -1 (EBADF) with no socket, 0 for no bytes, -1 once cancelled.
std::optional<int> beforeTransfer(int socketFd, int length)
{
    if (socketFd < 0) {
        errno = EBADF;
        return -1;
    }
    if (length <= 0) {
        return 0;
    }
    if (cancelled()) {
        return -1;
    }
    return std::nullopt;
}

// result, after noting in timedOut whether it is a time limit that ran out.
IoResult noted(bool& timedOut, IoResult result)
{
    timedOut = result == IoResult::TimedOut;
    return result;
}

} // namespace

void HTTPSession::setThreadCancelDescriptor(int fd)
{
    cancelFd = fd;
}

void HTTPSession::setIdleTimeout(int ms)
{
    ownIdleLimitMs = ms > 0 ? ms : 0;
}

int HTTPSession::idleLimitMs() const
{
    return ownIdleLimitMs > 0 ? ownIdleLimitMs : limits.idleMs;
}

HTTPSession::HTTPSession() : HTTPSession(Limits()) {}

HTTPSession::HTTPSession(const Limits& given) : socketFd(-1)
{
    limits.connectMs = given.connectMs > 0 ? given.connectMs : DefaultConnectTimeoutMs;
    limits.idleMs = given.idleMs > 0 ? given.idleMs : DefaultIdleTimeoutMs;
}

HTTPSession::~HTTPSession()
{
    closeSession();
}

bool HTTPSession::initSocket()
{
    if (socketFd == -1) {
        socketFd = SocketIo::openStream();
        if (socketFd < 0) {
            socketFd = -1;
        }
    }
    return socketFd != -1;
}

bool HTTPSession::connect(unsigned int address, unsigned short port)
{
    if (socketFd == -1 && !initSocket()) {
        return false;
    }
    // Never a second connection on one socket, whatever the system would do.
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    if (::getpeername(socketFd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0) {
        errno = EISCONN;
        return false;
    }
    peer = sockaddr_in{};
    peer.sin_family = AF_INET;
    peer.sin_port = port;
    peer.sin_addr.s_addr = address;
    madeConnection =
        noted(lastTimedOut, SocketIo::connectWithin(socketFd, peer, cancelFd, limits.connectMs)) ==
        IoResult::Ready;
    return madeConnection;
}

int HTTPSession::send(const char* data, int length)
{
    if (const std::optional<int> early = beforeTransfer(socketFd, length)) {
        return *early;
    }
    std::size_t sent = 0;
    const IoResult result =
        noted(lastTimedOut, SocketIo::sendSome(socketFd, data, static_cast<std::size_t>(length),
                                               sent, cancelFd, idleLimitMs()));
    return result == IoResult::Ready ? static_cast<int>(sent) : -1;
}

int HTTPSession::read(char* buffer, int length)
{
    return readWithin(buffer, length, idleLimitMs());
}

int HTTPSession::readWithin(char* buffer, int length, int timeoutMs)
{
    if (const std::optional<int> early = beforeTransfer(socketFd, length)) {
        return *early;
    }
    std::size_t received = 0;
    switch (noted(lastTimedOut,
                  SocketIo::receiveSome(socketFd, buffer, static_cast<std::size_t>(length),
                                        received, cancelFd, timeoutMs))) {
    case IoResult::Ready:
        return static_cast<int>(received);
    case IoResult::End:
        return 0;
    default:
        return -1; // errno tells why
    }
}

int HTTPSession::readLine(std::string& line, int maxLength)
{
    line.clear();
    int count = 0;
    int result = 0;
    for (;;) {
        if (maxLength > 0 && count >= maxLength) {
            return count;
        }
        char byte = 0;
        result = read(&byte, 1);
        if (result != 1) {
            break;
        }
        ++count;
        line.push_back(byte);
        if (byte == '\n') {
            return count;
        }
    }
    if (result == 0 || count > 0) {
        return count;
    }
    return -1;
}

int HTTPSession::readLimit(std::string& data, int length)
{
    data.clear();
    if (length <= 0) {
        return 0;
    }
    char buffer[ReadLimitPiece];
    int remaining = length;
    while (remaining > 0) {
        const int received = read(buffer, std::min(remaining, ReadLimitPiece));
        if (received <= 0) {
            break;
        }
        data.append(buffer, static_cast<size_t>(received));
        remaining -= received;
    }
    return length - remaining;
}

void HTTPSession::closeSession()
{
    if (socketFd != -1) {
        ::close(socketFd);
        socketFd = -1;
    }
    madeConnection = false;
}
