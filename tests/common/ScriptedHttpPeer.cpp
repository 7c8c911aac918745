/*
 * Serves HTTP connections one at a time on a worker thread, so a test can decide byte by byte what
 * a client gets. listen() opens the port and starts run(), which accepts a connection and hands it
 * to play() with either the next prepared script or the one the responder returns for its request.
 * The lock guards what the test and the worker share: logs, request blocks, counters, the
 * responder and the finished flag. A pipe carries the stop signal, and the worker's blocking waits
 * watch it, so destruction does not hang on a silent client.
 */
#include "ScriptedHttpPeer.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int NoLimit = -1;
constexpr int ListenBacklog = 8;
constexpr std::size_t ReadPiece = 65536;

// Content-Length of a request header block, 0 when it has none.
std::size_t requestBodyLength(const QByteArray& header)
{
    static const QByteArray name = "content-length:";
    for (const QByteArray& line : header.split('\n')) {
        // Header names match in any case. strtoul skips the blank after the colon and stops at the
        // '\r', so "content-length: 12\r" gives 12.
        if (line.size() > name.size() &&
            strncasecmp(line.constData(), name.constData(), std::size_t(name.size())) == 0) {
            return std::strtoul(line.constData() + name.size(), nullptr, 10);
        }
    }
    return 0;
}

// "GET <target> HTTP/1.1" -> <target>.
QByteArray targetOf(const QByteArray& request)
{
    const QByteArray line = request.left(request.indexOf("\r\n"));
    const int first = line.indexOf(' ');
    const int last = line.lastIndexOf(' ');
    // A line without two separate spaces is returned whole, so an odd request still shows up in
    // targets().
    return first >= 0 && last > first ? line.mid(first + 1, last - first - 1) : line;
}

} // namespace

ScriptedHttpPeer::Script ScriptedHttpPeer::ok(const QByteArray& body)
{
    return reply("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

ScriptedHttpPeer::ScriptedHttpPeer() : scripted(false)
{
    listen();
}

// The first connection gets the first script, and so on; run() ends after the last, which is what
// waitFinished() waits for.
ScriptedHttpPeer::ScriptedHttpPeer(std::vector<Script> connections)
    : scripted(true), scripts(std::move(connections))
{
    listen();
}

ScriptedHttpPeer::ScriptedHttpPeer(Script connection)
    : ScriptedHttpPeer(std::vector<Script>{std::move(connection)})
{
}

ScriptedHttpPeer::ScriptedHttpPeer(OnPort port) : scripted(false)
{
    listen(port.port);
}

void ScriptedHttpPeer::listen(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    socklen_t size = sizeof address;
    const int reuse = 1;
    // The chain stops at the first call that fails; no worker is started then, and the destructor
    // closes whatever was opened.
    if (::pipe2(stopPipe, O_CLOEXEC) != 0 ||
        (listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) < 0 ||
        // The port a peer before closed may still hold its ended connections.
        ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listenFd, ListenBacklog) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("ScriptedHttpPeer: cannot listen on 127.0.0.1");
        return;
    }
    // With port 0 the kernel picks one, and getsockname() has put it into address.
    listenPort = ntohs(address.sin_port);
    // Started last, because run() uses the descriptors at once and without the lock.
    worker = std::thread([this] { run(); });
}

ScriptedHttpPeer::~ScriptedHttpPeer()
{
    // Nothing reads this byte, so the pipe stays readable and every later wait of the worker sees
    // the stop as well.
    if (stopPipe[1] >= 0) {
        const char stop = 1;
        (void)!::write(stopPipe[1], &stop, 1);
    }
    // The worker must be gone before its descriptors are closed.
    if (worker.joinable()) {
        worker.join();
    }
    for (const int fd : {listenFd, stopPipe[0], stopPipe[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::string ScriptedHttpPeer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(listenPort) + path;
}

void ScriptedHttpPeer::setResponder(const Responder& next)
{
    // An empty responder gives an empty script: the connection ends without an answer.
    setRequestResponder([next](const QByteArray& target, const QByteArray&) {
        return next ? next(target) : Script();
    });
}

void ScriptedHttpPeer::setRequestResponder(const RequestResponder& next)
{
    std::lock_guard<std::mutex> guard(lock);
    responder = next;
}

void ScriptedHttpPeer::setReply(const Script& answer)
{
    setResponder([answer](const QByteArray&) { return answer; });
}

bool ScriptedHttpPeer::waitFinished(int ms)
{
    std::unique_lock<std::mutex> guard(lock);
    // The predicate also covers a worker that finished before this call.
    return changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return finished; });
}

QByteArray ScriptedHttpPeer::received(std::size_t index) const
{
    std::lock_guard<std::mutex> guard(lock);
    // The index counts connections accepted since the last clear(), not since the start.
    return index < logs.size() ? logs[index] : QByteArray();
}

QList<QByteArray> ScriptedHttpPeer::requests() const
{
    std::lock_guard<std::mutex> guard(lock);
    return requestBlocks;
}

QList<QByteArray> ScriptedHttpPeer::targets() const
{
    QList<QByteArray> list;
    // requests() takes the lock itself; holding it here as well would deadlock.
    for (const QByteArray& request : requests()) {
        list << targetOf(request);
    }
    return list;
}

void ScriptedHttpPeer::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    // Connection numbers keep growing across clears. After three logs are cleared, forgotten is 3:
    // an open connection with index 2 is no longer logged, and the next one gets index 3, stored
    // at logs[0].
    forgotten += logs.size();
    logs.clear();
    requestBlocks.clear();
}

bool ScriptedHttpPeer::connectionSeen() const
{
    std::lock_guard<std::mutex> guard(lock);
    if (accepted > 0) {
        return true;
    }
    // A connection still in the kernel's queue counts too. run() accepts and counts under the same
    // lock, so none is missed between the two checks.
    pollfd entry{listenFd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

// True when `fd` is ready; false once the peer is being stopped.
bool ScriptedHttpPeer::waitFor(int fd, short events) const
{
    pollfd entries[2] = {{fd, events, 0}, {stopPipe[0], POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(entries, 2, NoLimit);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A stop wins even when fd is ready too. A hang-up or error on fd counts as ready, and the
        // next call on it reports which.
        return ready > 0 && entries[1].revents == 0;
    }
}

bool ScriptedHttpPeer::stopWithin(int ms) const
{
    pollfd entry{stopPipe[0], POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0;
    }
}

// One receive into the connection's log and unread bytes; false at the end
// of the stream, on an error or when the peer is being stopped.
bool ScriptedHttpPeer::receiveInto(Connection& connection)
{
    char buffer[ReadPiece];
    if (!waitFor(connection.fd, POLLIN)) {
        return false;
    }
    const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        // Nothing was there after all; the callers loop and wait again.
        return true;
    }
    if (got <= 0) {
        return false;
    }
    connection.unread.append(buffer, int(got));
    std::lock_guard<std::mutex> guard(lock);
    if (connection.index >= forgotten) {
        logs[connection.index - forgotten].append(buffer, int(got));
    }
    return true;
}

bool ScriptedHttpPeer::readRequestOf(Connection& connection)
{
    for (;;) {
        const int headerEnd = connection.unread.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            const int blockSize = headerEnd + 4;
            const QByteArray block = connection.unread.left(blockSize);
            // A header block of 60 bytes with Content-Length 10 needs 70. If 75 are unread, the
            // last 5 stay for the next ReadRequest; the stored block holds the header only.
            const std::size_t wanted = std::size_t(blockSize) + requestBodyLength(block);
            if (std::size_t(connection.unread.size()) >= wanted) {
                connection.unread.remove(0, int(wanted));
                connection.request = block;
                std::lock_guard<std::mutex> guard(lock);
                if (connection.index >= forgotten) {
                    requestBlocks << block;
                }
                return true;
            }
        }
        if (!receiveInto(connection)) {
            return false;
        }
    }
}

// Sends every byte unless the client goes or the peer is being stopped; a
// client that does not read holds the step, not the peer's destruction.
bool ScriptedHttpPeer::sendAll(int fd, const QByteArray& bytes) const
{
    const char* next = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE that would end
        // the test. MSG_DONTWAIT moves waiting for buffer space into waitFor(), where a stop is
        // noticed.
        const ssize_t sent = ::send(fd, next, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            next += sent;
            left -= std::size_t(sent);
        } else if (errno != EAGAIN && errno != EINTR) {
            return false;
        } else if (!waitFor(fd, POLLOUT)) {
            return false;
        }
    }
    return true;
}

void ScriptedHttpPeer::drain(Connection& connection)
{
    // Reads until the client closes: closing a socket with unread bytes sends a reset, which can
    // cost the client the end of the reply.
    while (receiveInto(connection)) {
    }
}

void ScriptedHttpPeer::run()
{
    for (std::size_t served = 0; !scripted || served < scripts.size(); ++served) {
        if (!waitFor(listenFd, POLLIN)) {
            break;
        }
        Connection connection{-1, 0, {}, {}};
        {
            std::lock_guard<std::mutex> guard(lock);
            connection.fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection.fd >= 0) {
                ++accepted;
                connection.index = forgotten + logs.size();
                logs.emplace_back();
            }
        }
        if (connection.fd < 0) {
            break;
        }
        if (scripted) {
            // No request is read here: a script that needs one has its own ReadRequest step.
            play(connection, scripts[served]);
            continue;
        }
        if (!readRequestOf(connection)) {
            ::close(connection.fd);
            continue;
        }
        RequestResponder current;
        {
            // The copy lets the responder run without the lock, so it may call methods such as
            // targets() or setReply().
            std::lock_guard<std::mutex> guard(lock);
            current = responder;
        }
        play(connection,
             current ? current(targetOf(connection.request), connection.request) : Script());
    }
    std::lock_guard<std::mutex> guard(lock);
    // Also reached when the loop was left early, by a stop or a failed accept.
    finished = true;
    changed.notify_all();
}

// Takes over the descriptor: each way out closes it, so run() must not.
void ScriptedHttpPeer::play(Connection& connection, const Script& script)
{
    const int fd = connection.fd;
    for (const Step& step : script) {
        switch (step.kind) {
        case Step::ReadRequest:
            if (!readRequestOf(connection)) {
                ::close(fd);
                return;
            }
            break;
        case Step::Send:
            if (!sendAll(fd, step.bytes)) {
                ::close(fd);
                return;
            }
            break;
        case Step::Pause:
            // A slow peer, not a synchronisation: the client must cope either way.
            if (stopWithin(step.ms)) {
                ::close(fd);
                return;
            }
            break;
        // The client sees the end of the stream after the bytes sent; later steps are not played,
        // as with Reset and Silent.
        case Step::Close:
            ::shutdown(fd, SHUT_WR);
            drain(connection);
            ::close(fd);
            return;
        case Step::Reset: {
            // Lingering for 0 seconds makes close() drop unsent data and send a reset instead of a
            // normal end.
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            ::close(fd);
            return;
        }
        case Step::Silent:
            // No shutdown here: the client sees neither data nor an end, and the connection lasts
            // until it gives up.
            drain(connection);
            ::close(fd);
            return;
        }
    }
    ::shutdown(fd, SHUT_WR);
    // A script that runs out of steps, or has none, ends as with Close.
    drain(connection);
    ::close(fd);
}
