/*
 * Puts a time limit and a wake descriptor on connecting, sending, receiving and pausing. A
 * transfer first tries the system call without blocking; only when that would block does it wait
 * in waitFor(), and then it tries again against the deadline set on entry. connectWithin() uses
 * the same wait for a connect in progress. Nothing is kept between calls, so the descriptor and
 * its wake partner come from the caller each time.
 */
#include "SocketIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace SocketIo {

namespace {

bool wouldBlock(int error)
{
    // EINTR is counted here so that an interrupted call passes the deadline check before it is
    // tried again.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

bool setNonBlocking(int fd, int flags, bool nonBlocking)
{
    // F_SETFL replaces the status flags as a whole, so the flags read earlier are passed back with
    // just this one changed.
    return ::fcntl(fd, F_SETFL, nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

} // namespace

int openStream()
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool peerAddress(const char* host, int port, sockaddr_in& peer)
{
    peer = sockaddr_in{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    // A null host is refused before inet_pton could read it. On false, sin_addr holds no usable
    // address.
    return host != nullptr && ::inet_pton(AF_INET, host, &peer.sin_addr) == 1;
}

IoResult waitFor(int fd, short events, int wakeFd, const Deadline& deadline)
{
    for (;;) {
        pollfd entries[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        // The time left is worked out anew each turn: a 3000 ms wait interrupted after 1000 ms
        // goes on for about 2000. Once the deadline has passed, poll gets 0 and still reports a
        // descriptor that is ready now.
        const int ready = ::poll(entries, wakeFd >= 0 ? 2 : 1, deadline.remainingMs());
        // Tested before fd, so a stop wins when both are ready. Any event counts, including an
        // error or hang-up on the wake descriptor.
        if (ready > 0 && wakeFd >= 0 && entries[1].revents != 0) {
            errno = ECANCELED;
            return IoResult::Woken;
        }
        if (ready > 0) {
            return IoResult::Ready;
        }
        if (ready == 0) {
            errno = ETIMEDOUT;
            return IoResult::TimedOut;
        }
        if (errno != EINTR) {
            return IoResult::Failed;
        }
    }
}

IoResult connectWithin(int fd, const sockaddr_in& peer, int wakeFd, int timeoutMs)
{
    const Deadline deadline = Deadline::after(timeoutMs);
    // Connect without blocking so that the wait can be bounded, then give the
    // socket back its mode.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || !setNonBlocking(fd, flags, true)) {
        return IoResult::Failed;
    }
    IoResult result = IoResult::Ready;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        // After EINTR the connection attempt goes on in the background just as after EINPROGRESS,
        // so both are waited for; connect is not called again.
        if (errno != EINPROGRESS && errno != EINTR) {
            result = IoResult::Failed;
        } else {
            result = waitFor(fd, POLLOUT, wakeFd, deadline);
            int error = 0;
            socklen_t size = sizeof error;
            // Writable only means that the attempt is over. SO_ERROR tells how: a refused
            // connection also polls as ready, with ECONNREFUSED here. If getsockopt itself fails,
            // error is still 0 and its own errno is kept.
            if (result == IoResult::Ready &&
                (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)) {
                errno = error != 0 ? error : errno;
                result = IoResult::Failed;
            }
        }
    }
    // Restoring the mode may overwrite errno, so the cause of a failed connect is put back
    // afterwards. If only the restoring fails, the result is Failed with the errno of fcntl.
    const int saved = errno;
    if (!setNonBlocking(fd, flags, (flags & O_NONBLOCK) != 0) && result == IoResult::Ready) {
        return IoResult::Failed;
    }
    errno = saved;
    return result;
}

IoResult sendSome(int fd, const void* data, std::size_t length, std::size_t& sent, int wakeFd,
                  int idleMs)
{
    sent = 0;
    if (length == 0) {
        return IoResult::Ready;
    }
    const Deadline deadline = Deadline::after(idleMs);
    for (;;) {
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent = static_cast<std::size_t>(n);
            return IoResult::Ready;
        }
        if (n < 0 && !wouldBlock(errno)) {
            return IoResult::Failed;
        }
        // Checked after the attempt, so idleMs 0 still gives one try and then returns TimedOut
        // without polling.
        if (deadline.passed()) {
            errno = ETIMEDOUT;
            return IoResult::TimedOut;
        }
        const IoResult wait = waitFor(fd, POLLOUT, wakeFd, deadline);
        if (wait != IoResult::Ready) {
            return wait;
        }
    }
}

IoResult sendAll(int fd, const void* data, std::size_t length, int wakeFd, int idleMs)
{
    const char* next = static_cast<const char*>(data);
    while (length > 0) {
        std::size_t sent = 0;
        // Each piece gets a fresh deadline: ten pieces with idleMs 1000 may take nearly ten
        // seconds. An early return does not say how many bytes had already gone out.
        const IoResult result = sendSome(fd, next, length, sent, wakeFd, idleMs);
        if (result != IoResult::Ready) {
            return result;
        }
        next += sent;
        length -= sent;
    }
    return IoResult::Ready;
}

IoResult receiveSome(int fd, void* buffer, std::size_t length, std::size_t& received, int wakeFd,
                     int idleMs)
{
    received = 0;
    // Must return before recv, whose 0 for an empty buffer would be taken for the end of the
    // stream.
    if (length == 0) {
        return IoResult::Ready;
    }
    const Deadline deadline = Deadline::after(idleMs);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, length, MSG_DONTWAIT);
        if (n > 0) {
            received = static_cast<std::size_t>(n);
            return IoResult::Ready;
        }
        if (n == 0) {
            return IoResult::End;
        }
        if (!wouldBlock(errno)) {
            return IoResult::Failed;
        }
        if (deadline.passed()) {
            errno = ETIMEDOUT;
            return IoResult::TimedOut;
        }
        const IoResult wait = waitFor(fd, POLLIN, wakeFd, deadline);
        if (wait != IoResult::Ready) {
            return wait;
        }
    }
}

IoResult pause(int wakeFd, int ms)
{
    const Deadline deadline = Deadline::after(ms);
    for (;;) {
        pollfd entry = {wakeFd, POLLIN, 0};
        // Without a wake descriptor poll gets no entries and simply sleeps for the time left.
        const int ready = ::poll(&entry, wakeFd >= 0 ? 1 : 0, deadline.remainingMs());
        if (ready > 0) {
            errno = ECANCELED;
            return IoResult::Woken;
        }
        if (ready == 0 || errno != EINTR) {
            errno = ETIMEDOUT;
            return IoResult::TimedOut;
        }
    }
}

} // namespace SocketIo
