/*
 * Answers loopback TCP connections from one worker thread, using whichever script is set when a
 * request is complete. start() opens the stop pipe and the listening socket, then runs serve() on
 * the worker, which gives one connection at a time to handle(). The script and the recorded
 * requests are shared with the test's thread under the lock. Both polls also watch the stop pipe,
 * so the destructor can end the worker even while it waits for a client.
 */
#include "ScriptedCamera.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int MaxRequestBytes = 64 * 1024;
constexpr int ReadBytes = 4096;
constexpr int ListenBacklog = 8;
// A client that sends no complete request within this time is given up.
constexpr int RequestWaitMs = 10000;

// "GET <target> HTTP/1.1" -> <target>.
QByteArray targetOf(const QByteArray& request)
{
    const QByteArray line = request.left(request.indexOf("\r\n"));
    const int first = line.indexOf(' ');
    const int last = line.lastIndexOf(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so mid(4, 2) gives "/a"; a line with fewer
    // than two spaces comes back whole.
    return first >= 0 && last > first ? line.mid(first + 1, last - first - 1) : line;
}
} // namespace

ScriptedCamera::ScriptedCamera() = default;

ScriptedCamera::~ScriptedCamera()
{
    if (stopFds[1] >= 0) {
        const char byte = 1;
        // The worker never reads this byte, so the pipe stays readable for the poll in handle()
        // and then the one in serve().
        [[maybe_unused]] const ssize_t n = ::write(stopFds[1], &byte, 1);
    }
    if (worker.joinable()) {
        // Joining comes before the closes, as the worker still polls these descriptors.
        worker.join();
    }
    for (int fd : {listenFd, stopFds[0], stopFds[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool ScriptedCamera::start()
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
    // With port 0 the system picks a free port, which getsockname() reads back below.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, ListenBacklog) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    boundPort = ntohs(address.sin_port);
    worker = std::thread([this] { serve(); });
    return true;
}

void ScriptedCamera::setScript(const Script& next)
{
    std::lock_guard<std::mutex> guard(lock);
    script = next;
}

QList<QByteArray> ScriptedCamera::requests() const
{
    std::lock_guard<std::mutex> guard(lock);
    return recorded;
}

QList<QByteArray> ScriptedCamera::targets() const
{
    QList<QByteArray> list;
    for (const QByteArray& request : requests()) {
        list << targetOf(request);
    }
    return list;
}

void ScriptedCamera::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    recorded.clear();
}

ScriptedCamera::Reply ScriptedCamera::ok(const QByteArray& body)
{
    Reply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return reply;
}

ScriptedCamera::Reply ScriptedCamera::dropped()
{
    Reply reply;
    reply.drop = true;
    return reply;
}

void ScriptedCamera::serve()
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

void ScriptedCamera::handle(int fd)
{
    QByteArray request;
    char buffer[ReadBytes];
    while (!request.contains("\r\n\r\n") && request.size() < MaxRequestBytes) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFds[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, RequestWaitMs);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        // A timeout or a stop leaves the request unrecorded; a client that closes early breaks out
        // below, and what it sent is recorded.
        if (r <= 0 || fds[1].revents) {
            return;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        request.append(buffer, int(n));
    }
    const int end = request.indexOf("\r\n\r\n");
    if (end >= 0) {
        // The 4 keeps the blank line itself; bytes after it are cut off.
        request.truncate(end + 4);
    }
    Script current;
    {
        std::lock_guard<std::mutex> guard(lock);
        recorded.append(request);
        current = script;
    }
    // Runs on the copy with the lock released, so a script may block or call requests() without a
    // deadlock. With no script set, the empty Reply sends nothing and the connection just closes.
    const Reply reply = current ? current(targetOf(request)) : Reply();
    if (reply.drop) {
        return;
    }
    const char* data = reply.bytes.constData();
    qint64 left = reply.bytes.size();
    while (left > 0) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // test program. One send may take only part of the data, hence the loop.
        const ssize_t n = ::send(fd, data, size_t(left), MSG_NOSIGNAL);
        if (n <= 0) {
            return; // the client has gone
        }
        data += n;
        left -= n;
    }
    ::shutdown(fd, SHUT_WR);
}
