/*
 * Runs a small TCP server on loopback with a single worker thread. start() opens the sockets and
 * launches serve(), which passes one accepted connection at a time to handle(). The test's thread
 * and the worker share the reply and the recorded requests under one mutex, while a pipe carries
 * the stop signal from the destructor.
 */
#include "ScriptedPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int MaxRequestBytes = 64 * 1024;
constexpr int ReadBytes = 4096;
} // namespace

ScriptedPeer::ScriptedPeer() = default;

ScriptedPeer::~ScriptedPeer()
{
    // The order matters: wake the worker, join it, then close the descriptors it polls. The byte
    // is never read, so the pipe stays readable for the poll in handle() and then for the one in
    // serve().
    if (stopFds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopFds[1], &byte, 1);
    }
    if (worker.joinable()) {
        worker.join();
    }
    for (int fd : {listenFd, stopFds[0], stopFds[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool ScriptedPeer::start()
{
    if (::pipe(stopFds) != 0) {
        return false;
    }
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() reads back below.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 8) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    boundPort = ntohs(address.sin_port);
    worker = std::thread([this] { serve(); });
    return true;
}

void ScriptedPeer::setReply(const Reply& next)
{
    std::lock_guard<std::mutex> guard(lock);
    reply = next;
}

QList<QByteArray> ScriptedPeer::requests() const
{
    std::lock_guard<std::mutex> guard(lock);
    return recorded;
}

void ScriptedPeer::serve()
{
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFds[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents) {
            return;
        }
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            handle(fd);
            ::close(fd);
        }
    }
}

void ScriptedPeer::handle(int fd)
{
    QByteArray request;
    char buffer[ReadBytes];
    // The whole buffer is searched each time, so a blank line split across two reads is still
    // found. The last read may carry the size past the limit.
    while (!request.contains("\r\n\r\n") && request.size() < MaxRequestBytes) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        request.append(buffer, int(n));
    }
    Reply current;
    {
        std::lock_guard<std::mutex> guard(lock);
        recorded.append(request);
        // Replying from a copy keeps the lock free during a slow send or a long hold.
        current = reply;
    }
    const char* data = current.bytes.constData();
    qint64 left = current.bytes.size();
    while (left > 0) {
        // Without MSG_NOSIGNAL, a client that has closed could end the test process with SIGPIPE.
        const ssize_t n = ::send(fd, data, size_t(left), MSG_NOSIGNAL);
        if (n <= 0) {
            return; // the client has gone
        }
        data += n;
        left -= n;
    }
    if (current.holdOpen) {
        // Wait for the client to close its end, or for the peer to stop.
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {stopFds[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            if (fds[1].revents) {
                return;
            }
            if (fds[0].revents && ::recv(fd, buffer, sizeof buffer, 0) <= 0) {
                return;
            }
        }
    }
}

namespace ScriptedBody {

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        // The i / 251 term breaks the 256-byte period: index 0 gives 0, but index 256 gives 7936 +
        // 1, masked to 1.
        bytes[i] = char((i * 31 + i / 251) & 0xFF);
    }
    return bytes;
}

// Sizes are in hex, so 26 bytes are announced as "1a". Ten bytes in pieces of 4 give chunks of 4,
// 4 and 2; an empty body gives just the final chunk. piece must be positive for the loop to
// advance.
QByteArray chunked(const QByteArray& body, int piece)
{
    QByteArray out;
    for (int at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.mid(at, piece);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

} // namespace ScriptedBody
