#include "LinkSocket.h"

#include "LinkTiming.h"

#include <QDebug>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LinkSocket {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool setBlocking(int sockfd, bool blocking)
{
    const int status = ::fcntl(sockfd, F_GETFL);
    if (status < 0) {
        return false;
    }
    const int wanted = blocking ? (status & ~O_NONBLOCK) : (status | O_NONBLOCK);
    return ::fcntl(sockfd, F_SETFL, wanted) == 0;
}

// Polls sockfd for events and the wake descriptor for input until deadline.
// EINTR restarts the wait with the time that is left.
Wait pollUntil(int sockfd, short events, int wakeFd, Clock::time_point deadline)
{
    for (;;) {
        pollfd fds[2] = {{sockfd, events, 0}, {wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, remainingMs(deadline));
        if (n < 0) {
            if (errno == EINTR) {
                if (remainingMs(deadline) == 0) {
                    return Wait::TimedOut;
                }
                continue;
            }
            return Wait::Failed;
        }
        if (fds[1].revents != 0) {
            return Wait::Woken;
        }
        if (n == 0) {
            return Wait::TimedOut;
        }
        return Wait::Ready;
    }
}

} // namespace

int openBound()
{
    const int sockfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sockfd < 0) {
        return -1;
    }
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(0);
    (void)::bind(sockfd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    return sockfd;
}

sockaddr_in peerAddress(const char* host, int port)
{
    sockaddr_in peer;
    std::memset(&peer, 0, sizeof peer);
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr.s_addr = ::inet_addr(host);
    return peer;
}

Wait connectWithin(int sockfd, const sockaddr_in& peer, int wakeFd, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!setBlocking(sockfd, false)) {
        return Wait::Failed;
    }
    if (::connect(sockfd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            return Wait::Failed;
        }
        const Wait w = pollUntil(sockfd, POLLOUT, wakeFd, deadline);
        if (w != Wait::Ready) {
            return w;
        }
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(sockfd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
            return Wait::Failed;
        }
    }
    return setBlocking(sockfd, true) ? Wait::Ready : Wait::Failed;
}

Wait waitReadable(int sockfd, int wakeFd, int timeoutMs)
{
    pollfd fds[2] = {{sockfd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int n = ::poll(fds, 2, timeoutMs);
    if (n < 0) {
        // EINTR is a receive without a frame; any other failure is left to
        // the receive that follows, which reports it.
        return errno == EINTR ? Wait::TimedOut : Wait::Ready;
    }
    if (fds[1].revents != 0) {
        return Wait::Woken;
    }
    return n == 0 ? Wait::TimedOut : Wait::Ready;
}

bool pause(int wakeFd, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int left = remainingMs(deadline);
        if (left == 0) {
            return true;
        }
        pollfd fd = {wakeFd, POLLIN, 0};
        const int n = ::poll(&fd, 1, left);
        if (n > 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (errno != EINTR) {
            return true;
        }
    }
}

int localAddress(int sockfd, char* buffer)
{
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    socklen_t len = sizeof local;
    if (::getsockname(sockfd, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        local.sin_family != AF_INET) {
        std::printf("Get IP failed\n");
        std::fflush(stdout);
        std::memset(&local, 0, sizeof local);
    }
    // inet_ntop, not inet_ntoa: the two link threads run this at the same
    // time, and inet_ntoa shares one static buffer.
    if (::inet_ntop(AF_INET, &local.sin_addr, buffer, IpTextSize) == nullptr) {
        std::strcpy(buffer, "0.0.0.0");
    }
    return static_cast<int>(std::strlen(buffer));
}

void sendOnce(int sockfd, const void* bytes, int len)
{
    // Never waits: a host that floods frames but stops reading would hold the
    // thread in send, where no stop request reaches it. Its reply is dropped
    // instead, as an unexamined send result allows.
    (void)::send(sockfd, bytes, static_cast<size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT);
}

int connectPaced(const char* host, int port, const char* side, int wakeFd,
                 const std::function<bool()>& stopRequested)
{
    qDebug() << side << "new socket begin";
    const sockaddr_in peer = peerAddress(host, port);
    bool bindLogged = false;
    while (!stopRequested()) {
        const Clock::time_point attemptEnd =
            Clock::now() + std::chrono::milliseconds(LinkTiming::AttemptPeriodMs);
        // A fresh socket per attempt: a socket whose connect failed is not
        // used again.
        const int sockfd = openBound();
        if (sockfd >= 0) {
            if (!bindLogged) {
                qDebug() << side << "new socket bind ok";
                bindLogged = true;
            }
            const Wait result = connectWithin(sockfd, peer, wakeFd, LinkTiming::ConnectTimeoutMs);
            if (result == Wait::Ready) {
                qDebug() << side << "new socket success";
                return sockfd;
            }
            ::close(sockfd);
            if (result == Wait::Woken) {
                break;
            }
        }
        const int left = remainingMs(attemptEnd);
        if (left > 0 && !pause(wakeFd, left)) {
            break;
        }
    }
    return -1;
}

} // namespace LinkSocket
