#include "HangingPort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A connection that has not completed after this long counts as hanging.
constexpr int HangCheckMs = 300;

// Starts a connection to port; the socket, or -1.
int startConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the connection completes within timeoutMs.
bool completes(int fd, int timeoutMs)
{
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}
} // namespace

HangingPort::~HangingPort()
{
    for (int i = 0; i < fillerCount; ++i) {
        ::close(fillers[i]);
    }
    if (listener >= 0) {
        ::close(listener);
    }
}

bool HangingPort::open()
{
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Backlog 0: the queue holds a single connection that nobody accepts.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        ::listen(listener, 0) ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size)) {
        return false;
    }
    boundPort = ntohs(address.sin_port);
    while (fillerCount < MaxFillers) {
        const int fd = startConnect(boundPort);
        if (fd < 0) {
            return false;
        }
        if (!completes(fd, HangCheckMs)) {
            ::close(fd); // this one hangs: the queue is full
            return true;
        }
        fillers[fillerCount++] = fd;
    }
    return false;
}
