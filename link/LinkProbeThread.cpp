/*
 * Tries the hosts one after another on its own thread and emits a single verdict, or none if
 * interrupted. The destructor cuts a connect in progress short through the wake pipe and then
 * waits for run() to end.
 */
#include "LinkProbeThread.h"

#include "LinkSocket.h"

#include <sys/socket.h>
#include <unistd.h>

LinkProbeThread::LinkProbeThread(const QList<Host>& hosts, int timeoutMs, QObject* parent)
    : QThread(parent), hosts(hosts), timeoutMs(timeoutMs)
{
}

LinkProbeThread::~LinkProbeThread()
{
    // Set before the wake, so that run(), once woken, sees the request and does not report the
    // cut-off probe as false.
    requestInterruption();
    wake.raise();
    wait();
    (void)runEnded.load(std::memory_order_acquire);
}

bool LinkProbeThread::reachable(const QByteArray& address, int port, int timeoutMs, int wakeFd)
{
    const int sockfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sockfd < 0) {
        return false;
    }
    const sockaddr_in peer = LinkSocket::peerAddress(address.constData(), port);
    const bool connected =
        LinkSocket::connectWithin(sockfd, peer, wakeFd, timeoutMs) == LinkSocket::Wait::Ready;
    ::close(sockfd);
    return connected;
}

void LinkProbeThread::run()
{
    // An empty host list leaves this true.
    bool allAnswered = true;
    for (const Host& host : hosts) {
        if (!reachable(host.address, host.port, timeoutMs, wake.fd())) {
            allAnswered = false;
            break;
        }
    }
    // A stopped probe has nobody left to tell.
    if (!isInterruptionRequested()) {
        emit probeFinished(allAnswered);
    }
    runEnded.store(true, std::memory_order_release);
}
