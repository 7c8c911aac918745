#include "LinkSocket.h"

#include "LinkTiming.h"
#include "SocketIo.h"

#include <QDebug>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace LinkSocket {

int openBound()
{
    const int sockfd = SocketIo::openStream();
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

int connectPaced(const char* host, int port, const char* side, int wakeFd,
                 const std::function<bool()>& stopRequested)
{
    qDebug() << side << "new socket begin";
    sockaddr_in peer;
    // Text that is no address makes every attempt fail, at the same pace.
    const bool known = SocketIo::peerAddress(host, port, peer);
    bool bindLogged = false;
    while (!stopRequested()) {
        const Deadline attemptEnd = Deadline::after(LinkTiming::AttemptPeriodMs);
        // A fresh socket per attempt: a socket whose connect failed is not
        // used again.
        const int sockfd = openBound();
        if (sockfd >= 0) {
            if (!bindLogged) {
                qDebug() << side << "new socket bind ok";
                bindLogged = true;
            }
            const IoResult result =
                known ? SocketIo::connectWithin(sockfd, peer, wakeFd, LinkTiming::ConnectTimeoutMs)
                      : IoResult::Failed;
            if (result == IoResult::Ready) {
                qDebug() << side << "new socket success";
                return sockfd;
            }
            ::close(sockfd);
            if (result == IoResult::Woken) {
                break;
            }
        }
        if (SocketIo::pause(wakeFd, attemptEnd.remainingMs()) == IoResult::Woken) {
            break;
        }
    }
    return -1;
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
    // No wait for room: a host that floods frames but stops reading would
    // hold the thread in send, where no stop request reaches it. Its reply is
    // dropped instead, as an unexamined send result allows.
    std::size_t sent = 0;
    (void)SocketIo::sendSome(sockfd, bytes, static_cast<std::size_t>(len), sent, -1, 0);
}

} // namespace LinkSocket
