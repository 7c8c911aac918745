/*
 * Carries one exchange with the camera over a single socket. The calls go in the order open(),
 * connectTo(), sendAll(), readSome(), since the later ones use the descriptor that open() stored.
 * readSome() cuts its wait into shorter ones when a progress report is pending.
 */
#include "CameraConnection.h"

#include "Deadline.h"
#include "ProgressThrottle.h"
#include "SocketIo.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

CameraConnection::CameraConnection(int wakeFd, std::function<bool()> stopped, int idleTimeoutMs,
                                   ProgressThrottle* progress)
    : wakeFd(wakeFd), stopped(std::move(stopped)), idleTimeoutMs(idleTimeoutMs), progress(progress)
{
}

CameraConnection::~CameraConnection()
{
    if (fd >= 0) {
        ::close(fd);
    }
}

int CameraConnection::open()
{
    fd = SocketIo::openStream();
    return fd;
}

IoResult CameraConnection::connectTo(const sockaddr_in& peer, int timeoutMs)
{
    return SocketIo::connectWithin(fd, peer, wakeFd, timeoutMs);
}

IoResult CameraConnection::sendAll(const QByteArray& bytes)
{
    return SocketIo::sendAll(fd, bytes.constData(), std::size_t(bytes.size()), wakeFd,
                             idleTimeoutMs);
}

IoResult CameraConnection::readSome(char* buffer, std::size_t size, std::size_t& count)
{
    count = 0;
    if (stopped()) {
        // Set by hand, because no system call has failed here to set it.
        errno = ECANCELED;
        return IoResult::Woken;
    }
    // One deadline for the whole call: the shorter waits in the loop do not renew it.
    const Deadline idle = Deadline::after(idleTimeoutMs);
    for (;;) {
        const bool pending = progress != nullptr && progress->pending();
        const int left = idle.remainingMs();
        // With 5000 ms of idle time left and a report due in 200 ms, this waits 200. That timeout
        // is not passed to the caller: the report is flushed and the next wait has about 4800 ms
        // left.
        const int wait = pending ? qMin(left, progress->msUntilDue()) : left;
        std::size_t received = 0;
        const IoResult result = SocketIo::receiveSome(fd, buffer, size, received, wakeFd, wait);
        if (result != IoResult::TimedOut || idle.passed()) {
            count = received;
            return result;
        }
        if (pending) {
            progress->flush();
        }
    }
}
