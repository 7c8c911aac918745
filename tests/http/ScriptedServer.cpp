/*
 * Plays scripted peers for HTTP client tests on a loopback TCP port. The constructor opens the
 * listener and then starts one worker thread, which accepts connections one after another and runs
 * the script of the same index on each. Request bytes gathered on a connection go to that
 * connection's log, which the test may read while the worker is still busy. One mutex guards the
 * logs, the accept count and the finished flag. A stop pipe is polled beside the sockets, so the
 * destructor can end a wait that has no time limit.
 */
#include "ScriptedServer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <strings.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int NoLimit = -1;
constexpr size_t ReadPiece = 65536;

// Content-Length of a request header block, 0 when it has none.
size_t requestBodyLength(const std::string& header)
{
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find("\r\n", start);
        if (end == std::string::npos) {
            // The last line may lack its CRLF; start then lands past the end and the loop stops.
            end = header.size();
        }
        const std::string line = header.substr(start, end - start);
        static const std::string name = "content-length:";
        if (line.size() > name.size() &&
            strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            return std::strtoul(line.c_str() + name.size(), nullptr, 10);
        }
        start = end + 2;
    }
    return 0;
}

} // namespace

ScriptedServer::ScriptedServer(Script connection)
    : ScriptedServer(std::vector<Script>{std::move(connection)})
{
}

ScriptedServer::ScriptedServer(std::vector<Script> connections) : scripts(std::move(connections))
{
    if (::pipe2(stopPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below for url().
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listenFd, 8) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    listenPort = ntohs(address.sin_port);
    // The logs get their full size before the thread starts, because serve holds a reference into
    // this vector while it runs.
    logs.resize(scripts.size());
    worker = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer()
{
    // Nobody reads this byte out, so the pipe stays readable and later waits see the stop too. The
    // descriptors are closed after the join because the worker still polls them until then.
    const char stop = 1;
    (void)!::write(stopPipe[1], &stop, 1);
    worker.join();
    ::close(listenFd);
    ::close(stopPipe[0]);
    ::close(stopPipe[1]);
}

std::string ScriptedServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(listenPort) + path;
}

// Returns false when the time runs out first. A worker that was stopped early also counts as
// finished.
bool ScriptedServer::waitFinished(int ms)
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return finished; });
}

std::string ScriptedServer::received(size_t index) const
{
    std::lock_guard<std::mutex> guard(lock);
    return index < logs.size() ? logs[index] : std::string();
}

bool ScriptedServer::connectionSeen() const
{
    std::lock_guard<std::mutex> guard(lock);
    // A connection still waiting in the listen queue counts as seen, even while the worker is busy
    // with an earlier one.
    if (accepted > 0) {
        return true;
    }
    pollfd entry{listenFd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

// True when `fd` is ready; false when the server is being stopped or `ms`
// passed (NoLimit waits without end).
bool ScriptedServer::waitFor(int fd, short events, int ms) const
{
    pollfd entries[2] = {{fd, events, 0}, {stopPipe[0], POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(entries, 2, ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A stop wins even when the descriptor is ready as well.
        return ready > 0 && entries[1].revents == 0;
    }
}

bool ScriptedServer::stopWithin(int ms) const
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

void ScriptedServer::drain(int fd, std::string& log)
{
    char buffer[ReadPiece];
    while (waitFor(fd, POLLIN, NoLimit)) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return;
        }
        // The lock covers the append but not the wait or recv, so received() is not held up by a
        // quiet client.
        std::lock_guard<std::mutex> guard(lock);
        log.append(buffer, static_cast<size_t>(got));
    }
}

void ScriptedServer::run()
{
    for (size_t index = 0; index < scripts.size(); ++index) {
        if (!waitFor(listenFd, POLLIN, NoLimit)) {
            break;
        }
        int fd = -1;
        {
            // Accepting and counting share one lock. Otherwise connectionSeen could look in
            // between, when the queue is already empty and the count is still 0.
            std::lock_guard<std::mutex> guard(lock);
            fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                ++accepted;
            }
        }
        if (fd < 0) {
            break;
        }
        serve(fd, scripts[index], logs[index]);
    }
    std::lock_guard<std::mutex> guard(lock);
    finished = true;
    changed.notify_all();
}

// Owns the descriptor: each way out closes it. A script that runs out of steps ends like Close.
void ScriptedServer::serve(int fd, const Script& script, std::string& log)
{
    char buffer[ReadPiece];
    for (const Step& step : script) {
        switch (step.kind) {
        case Step::ReadRequest: {
            size_t headerEnd = std::string::npos;
            size_t wanted = 0;
            for (;;) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (headerEnd == std::string::npos) {
                        const size_t found = log.find("\r\n\r\n");
                        if (found != std::string::npos) {
                            headerEnd = found + 4;
                            // With the blank line found at 36, the header ends at 40; a
                            // Content-Length of 5 then makes 45 bytes the whole request.
                            wanted = headerEnd + requestBodyLength(log.substr(0, headerEnd));
                        }
                    }
                    if (headerEnd != std::string::npos && log.size() >= wanted) {
                        break;
                    }
                }
                if (!waitFor(fd, POLLIN, NoLimit)) {
                    ::close(fd);
                    return;
                }
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    ::close(fd);
                    return;
                }
                std::lock_guard<std::mutex> guard(lock);
                log.append(buffer, static_cast<size_t>(got));
            }
            break;
        }
        case Step::Send: {
            size_t done = 0;
            while (done < step.bytes.size()) {
                const ssize_t sent =
                    ::send(fd, step.bytes.data() + done, step.bytes.size() - done, MSG_NOSIGNAL);
                // MSG_NOSIGNAL turns a vanished client into an error here instead of a SIGPIPE
                // that would end the test process.
                if (sent < 0) {
                    ::close(fd);
                    return;
                }
                done += static_cast<size_t>(sent);
            }
            break;
        }
        case Step::Pause:
            // A slow peer, not a synchronisation: the client must cope either way.
            if (stopWithin(step.ms)) {
                ::close(fd);
                return;
            }
            break;
        case Step::Close:
            ::shutdown(fd, SHUT_WR);
            // Reading on until the client closes matters: closing a socket with unread bytes can
            // send a reset, which may cost the client the end of the reply.
            drain(fd, log);
            ::close(fd);
            return;
        case Step::Reset: {
            // Linger on with a time of 0 makes close send a reset instead of an orderly end of
            // stream.
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            ::close(fd);
            return;
        }
        case Step::Silent:
            // With no shutdown first, the client sees an open connection that brings nothing more.
            drain(fd, log);
            ::close(fd);
            return;
        }
    }
    ::shutdown(fd, SHUT_WR);
    drain(fd, log);
    ::close(fd);
}
