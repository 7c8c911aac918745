/*
 * Plays both hosts from one thread around poll(). Each pass of run() sends the frames that are
 * due, sleeps until the next one or some traffic, then accepts connections and drains what came
 * in. The public calls steer it through the connection list and flags, which the mutex guards; it
 * is free during poll(), so callers do not wait out the sleep. start() comes first, and the
 * destructor ends the thread before it closes the descriptors.
 */
#include "BenchHosts.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr unsigned char VersionFrame[] = {0xAA, 0x00, 0x00, 0x09, 0x02, 0x01, 0x2C,
                                          0x00, 0x64, 0x00, 0xC8, 0x01, 0xF4};
constexpr unsigned char ControlHeartbeat[] = {0xAA, 0x00, 0x04, 0x01, 0x01, 0xB0};
constexpr unsigned char GroundHeartbeat[] = {0xBB, 0x00, 0x04, 0x01, 0x01, 0xC1};
// As the vehicle does: one heartbeat a second, the first a little after the
// version frame so that the two never arrive in one receive.
constexpr auto HeartbeatPeriod = std::chrono::milliseconds(1000);
constexpr auto FirstHeartbeatDelay = std::chrono::milliseconds(250);
// The thread's longest sleep when nothing is due.
constexpr int IdleWaitMs = 50;
constexpr int ListenBacklog = 8;
constexpr int DropBufferBytes = 256;

int listenOnLoopback(int& port)
{
    // Non-blocking, so that accept cannot hang the thread when a client has gone again between
    // poll() and the call.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The zeroed port asks the kernel for a free one; getsockname() then reads the chosen number
    // back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, ListenBacklog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// One attempt, no retry: a partial or refused send counts as not sent. It runs with the mutex
// held, so it must not block, and MSG_NOSIGNAL turns a send to a closed connection into an error
// instead of a fatal SIGPIPE.
bool sendWhole(int fd, const unsigned char* bytes, size_t size)
{
    return ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(size);
}

} // namespace

BenchHosts::BenchHosts() = default;

// The flag is set before the byte is written, so the woken thread sees it and leaves. After join()
// nobody else uses the connections, and closeAll() needs no lock. The checks cover an object whose
// start() failed or was never called.
BenchHosts::~BenchHosts()
{
    stopping = true;
    if (wakeFds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &byte, 1);
    }
    if (thread.joinable()) {
        thread.join();
    }
    closeAll(false);
    for (int fd : {controlListen, groundListen, wakeFds[0], wakeFds[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool BenchHosts::start()
{
    controlListen = listenOnLoopback(controlListenPort);
    groundListen = listenOnLoopback(groundListenPort);
    // On failure, whatever was opened stays in the members for the destructor to close.
    if (controlListen < 0 || groundListen < 0 || ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    thread = std::thread([this] { run(); });
    return true;
}

// Frames are sent under the same mutex, so no control frame follows once this has returned. Before
// any control frame was sent, the result is the clock's epoch.
BenchHosts::Clock::time_point BenchHosts::fallSilent()
{
    std::lock_guard<std::mutex> lock(mutex);
    silent = true;
    return lastControlFrame;
}

void BenchHosts::speakAgain()
{
    std::lock_guard<std::mutex> lock(mutex);
    silent = false;
    // Every connection becomes due now, so ground connections also get their next heartbeat early.
    // The thread is not woken for this; it notices after at most IdleWaitMs.
    const Clock::time_point now = Clock::now();
    for (Connection& c : connections) {
        c.nextFrame = now;
    }
}

BenchHosts::Clock::time_point BenchHosts::closeControl()
{
    std::lock_guard<std::mutex> lock(mutex);
    // The listening socket stays open, so a client can connect again at once.
    closeAll(true);
    return Clock::now();
}

void BenchHosts::refuseAll()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Tells run() to leave the listeners out of its poll set. Their descriptors become -1 below,
    // so the destructor does not close them a second time.
    refusing = true;
    for (int* fd : {&controlListen, &groundListen}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    closeAll(false);
}

int BenchHosts::linkedControlConnections()
{
    std::lock_guard<std::mutex> lock(mutex);
    int count = 0;
    for (const Connection& c : connections) {
        count += (c.control && c.framed) ? 1 : 0;
    }
    return count;
}

// Called with the mutex held.
void BenchHosts::closeAll(bool controlOnly)
{
    std::vector<Connection> kept;
    for (Connection& c : connections) {
        if (controlOnly && !c.control) {
            kept.push_back(c);
        } else {
            ::close(c.fd);
        }
    }
    connections.swap(kept);
}

// Called with the mutex held.
void BenchHosts::sendDue(Connection& c, Clock::time_point now)
{
    if (now < c.nextFrame || (c.control && silent)) {
        return;
    }
    bool sent;
    // A control connection accepted at 0 ms gets the version frame at once, heartbeats from about
    // 250 ms, then 1250 and 2250. Each time counts from the actual send, so delays add up.
    if (c.control && !c.versionSent) {
        sent = sendWhole(c.fd, VersionFrame, sizeof VersionFrame);
        c.versionSent = true;
        c.nextFrame = now + FirstHeartbeatDelay;
    } else {
        sent = c.control ? sendWhole(c.fd, ControlHeartbeat, sizeof ControlHeartbeat)
                         : sendWhole(c.fd, GroundHeartbeat, sizeof GroundHeartbeat);
        c.nextFrame = now + HeartbeatPeriod;
        // The version frame alone does not set framed; the first heartbeat sent whole does.
        c.framed = c.framed || (sent && c.control);
    }
    if (sent && c.control) {
        lastControlFrame = now;
    }
}

void BenchHosts::run()
{
    while (!stopping) {
        std::vector<pollfd> fds;
        int waitMs = IdleWaitMs;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const Clock::time_point now = Clock::now();
            for (Connection& c : connections) {
                sendDue(c, now);
                // A silenced connection's nextFrame soon lies in the past; counting it would make
                // the wait 0 and the loop spin.
                if (!(c.control && silent)) {
                    const auto due =
                        std::chrono::duration_cast<std::chrono::milliseconds>(c.nextFrame - now)
                            .count();
                    // The cast cuts fractions, so 0.6 ms left would become 0 and poll() would
                    // return before the frame is due; adding 1 makes it 1 ms. With 250 ms left the
                    // result stays at IdleWaitMs, 50.
                    waitMs = std::max(0, std::min<int>(waitMs, int(due) + 1));
                }
            }
            fds.push_back({wakeFds[0], POLLIN, 0});
            if (!refusing) {
                fds.push_back({controlListen, POLLIN, 0});
                fds.push_back({groundListen, POLLIN, 0});
            }
            for (const Connection& c : connections) {
                fds.push_back({c.fd, POLLIN, 0});
            }
        }
        // A signal only cuts the sleep short: revents are still 0 then, and the loop below skips
        // the entries. Any other error ends the thread.
        if (::poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        const Clock::time_point now = Clock::now();
        for (const pollfd& p : fds) {
            if (p.revents == 0 || p.fd == wakeFds[0]) {
                continue;
            }
            if (!refusing && (p.fd == controlListen || p.fd == groundListen)) {
                // On Linux an accepted socket does not inherit the listener's flags, so they are
                // given again.
                const int fd = ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0) {
                    Connection c;
                    c.fd = fd;
                    c.control = p.fd == controlListen;
                    // Due at once: the next pass sends the first frame.
                    c.nextFrame = now;
                    connections.push_back(c);
                }
                continue;
            }
            // The list may have changed while the mutex was free, so the connection is looked up
            // by descriptor, not by its place in fds; one that is gone matches nothing.
            for (size_t i = 0; i < connections.size(); ++i) {
                if (connections[i].fd != p.fd) {
                    continue;
                }
                char drop[DropBufferBytes];
                const ssize_t n = ::recv(p.fd, drop, sizeof drop, MSG_DONTWAIT);
                // 0 means the peer closed. EAGAIN and EINTR leave the connection open, and bytes
                // beyond the buffer make the next poll() report it again.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    ::close(p.fd);
                    connections.erase(connections.begin() + long(i));
                }
                break;
            }
        }
    }
}
