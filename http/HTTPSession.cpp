#include "HTTPSession.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Largest piece of one receive in readLimit.
constexpr int ReadLimitPiece = 1024;

std::atomic<int> connectLimitMs{HTTPSession::DefaultConnectTimeoutMs};
std::atomic<int> processIdleLimitMs{HTTPSession::DefaultIdleTimeoutMs};

// Per thread: only the thread that asked for it is cancelled.
thread_local int cancelFd = -1;

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

// Waits until `fd` is ready for `events` or reports an error or hang-up (the
// next socket call then tells which). False with ETIMEDOUT when the deadline
// passes first, with ECANCELED when the thread's cancel descriptor is
// readable, with poll's errno when poll itself fails.
bool waitReady(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entries[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
        const int ready =
            ::poll(entries, cancelFd >= 0 ? 2 : 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready > 0 && entries[1].revents != 0) {
            errno = ECANCELED;
            return false;
        }
        if (ready > 0) {
            return true;
        }
        if (ready == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

void HTTPSession::setTimeLimits(int connectTimeoutMs, int idleTimeoutMs)
{
    connectLimitMs = connectTimeoutMs > 0 ? connectTimeoutMs : DefaultConnectTimeoutMs;
    processIdleLimitMs = idleTimeoutMs > 0 ? idleTimeoutMs : DefaultIdleTimeoutMs;
}

void HTTPSession::setThreadCancelDescriptor(int fd)
{
    cancelFd = fd;
}

int HTTPSession::connectTimeoutMs()
{
    return connectLimitMs;
}

int HTTPSession::idleTimeoutMs()
{
    return processIdleLimitMs;
}

void HTTPSession::setIdleTimeout(int ms)
{
    ownIdleLimitMs = ms > 0 ? ms : 0;
}

int HTTPSession::idleLimitMs() const
{
    return ownIdleLimitMs > 0 ? ownIdleLimitMs : idleTimeoutMs();
}

HTTPSession::HTTPSession() : socketFd(-1) {}

HTTPSession::~HTTPSession()
{
    closeSession();
}

bool HTTPSession::initSocket()
{
    if (socketFd == -1) {
        // Close-on-exec, so that a child process never holds our connection open.
        socketFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

    // Connect without blocking, so that the wait can be bounded, then give the
    // socket back its blocking mode.
    const int flags = ::fcntl(socketFd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socketFd, F_SETFL, flags | O_NONBLOCK) < 0) {
        return false;
    }
    bool connected = false;
    if (::connect(socketFd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        connected = true;
    } else if (errno == EINPROGRESS &&
               waitReady(socketFd, POLLOUT, deadlineAfter(connectLimitMs))) {
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::getsockopt(socketFd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    const int saved = errno;
    ::fcntl(socketFd, F_SETFL, flags);
    errno = saved;
    return connected;
}

int HTTPSession::send(const char* data, int length)
{
    if (socketFd < 0) {
        errno = EBADF;
        return -1;
    }
    if (length <= 0) {
        return 0;
    }
    const auto deadline = deadlineAfter(idleLimitMs());
    for (;;) {
        if (!waitReady(socketFd, POLLOUT, deadline)) {
            return -1;
        }
        // Not waiting inside send: a blocking send would wait for room for every
        // byte, past the idle limit. MSG_NOSIGNAL turns a broken pipe into EPIPE.
        const ssize_t sent =
            ::send(socketFd, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            return static_cast<int>(sent);
        }
        if (!wouldBlock(errno)) {
            return -1;
        }
    }
}

int HTTPSession::read(char* buffer, int length)
{
    return readWithin(buffer, length, idleLimitMs());
}

int HTTPSession::readWithin(char* buffer, int length, int timeoutMs)
{
    if (socketFd < 0) {
        errno = EBADF;
        return -1;
    }
    if (length <= 0) {
        return 0;
    }
    const auto deadline = deadlineAfter(timeoutMs);
    for (;;) {
        if (!waitReady(socketFd, POLLIN, deadline)) {
            return -1;
        }
        const ssize_t received =
            ::recv(socketFd, buffer, static_cast<size_t>(length), MSG_DONTWAIT);
        if (received >= 0) {
            return static_cast<int>(received);
        }
        if (!wouldBlock(errno)) {
            return -1;
        }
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
}
