/*
 * Runs one link until it is stopped: connect, receive frames and hand them to the subclass, close,
 * connect again. Two threads share heartBeatCount: a timer raises it each tick, and the link
 * thread sets it back to 0 for each heartbeat and each new connection. When it reaches the limit,
 * the receive loop gives the connection up and work() makes the next one.
 */
#include "LinkClientThread.h"

#include "LinkFrame.h"
#include "LinkSocket.h"
#include "LinkTiming.h"
#include "SocketIo.h"

#include <QDebug>
#include <QTimer>
#include <cstring>
#include <unistd.h>

LinkClientThread::LinkClientThread(const Side& side, const QString& host, int hostPort,
                                   QObject* parent)
    : StoppableThread(parent), side(side)
{
    std::memset(hostIP, 0, sizeof hostIP);
    const QByteArray text = host.toLatin1();
    // At most 19 characters are copied into the zeroed 20-byte array, so the text always ends in a
    // zero; longer text is cut.
    std::strncpy(hostIP, text.constData(), sizeof hostIP - 1);
    port = hostPort;
    heartBeatCount = 0;
    qDebug() << side.className << "build";

    // The timer belongs to the thread that constructs this object and needs that thread's event
    // loop to tick; work() runs none.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &LinkClientThread::heartBeatTimer);
    timer->setInterval(LinkTiming::TickMs);
    timer->start();
}

LinkClientThread::~LinkClientThread()
{
    stopAndWait();
}

void LinkClientThread::heartBeatTimer()
{
    ++heartBeatCount;
}

int LinkClientThread::newTcpSocketClient(const char* host, int hostPort)
{
    return LinkSocket::connectPaced(host, hostPort, side.socketWord, wakeFd(),
                                    [this] { return stopRequested(); });
}

int LinkClientThread::gethostIP(int sockfd, char* buffer)
{
    return LinkSocket::localAddress(sockfd, buffer);
}

void LinkClientThread::sendString(int sockfd, char cmd, char data)
{
    unsigned char frame[LinkFrame::SentFrameSize];
    LinkFrame::build(cmd, data, frame);
    LinkSocket::sendOnce(sockfd, frame, sizeof frame);
}

void LinkClientThread::answerHeartbeat(int sockfd)
{
    heartBeatCount = 0;
    sendString(sockfd, LinkFrame::CommandHeartbeat, LinkFrame::HeartbeatReplyData);
}

void LinkClientThread::work()
{
    while (!stopRequested()) {
        qDebug() << side.className << "run begin";
        const int sockfd = newTcpSocketClient(hostIP, port);
        if (sockfd < 0) {
            break; // stopped while connecting
        }
        char localIP[LinkSocket::IpTextSize];
        const int length = gethostIP(sockfd, localIP);
        qDebug() << side.hostIpLabel << localIP << "length:" << length;
        // Ticks also pass while connecting. Without this reset a slow connect could use up the
        // limit and end the new connection at its first check.
        heartBeatCount = 0;

        receiveFrames(sockfd);

        ::close(sockfd);
        connectionEnded();
        qDebug() << side.className << "run exit";
    }
}

void LinkClientThread::receiveFrames(int sockfd)
{
    // A new buffer for each connection, so that the start of a frame cut off by the last one is
    // not joined to the new stream.
    LinkFrame::ReceiveBuffer buffer(side.startByte);
    for (;;) {
        buffer.prepare();
        std::size_t received = 0;
        // Bounded by about one tick, so that a host that falls silent is
        // still caught by the tick limit.
        const IoResult result = SocketIo::receiveSome(
            sockfd, buffer.next(), buffer.room(), received, wakeFd(), LinkTiming::ReceiveWaitMs);
        // The flag is tested as well because a receive that finds data waiting returns Ready
        // without looking at the wake descriptor; a busy host could otherwise hold off a stop.
        if (result == IoResult::Woken || stopRequested()) {
            return;
        }
        if (result == IoResult::End) {
            peerClosed();
            return;
        }
        if (result == IoResult::Failed) {
            return;
        }
        // A wait that timed out counts as a receive without a frame.
        if (result == IoResult::Ready && buffer.received(received)) {
            frameReceived(sockfd, buffer.frame());
        }
        // Read after the frame is handled, so a heartbeat that comes just at the limit still saves
        // the connection. One copy is tested and reported, since the timer may raise the count in
        // between.
        const int count = heartBeatCount;
        if (count >= LinkTiming::MissedHeartbeatLimit) {
            heartbeatsMissed(count);
            heartBeatCount = 0;
            return;
        }
    }
}
