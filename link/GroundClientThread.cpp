#include "GroundClientThread.h"

#include "LinkFrame.h"
#include "LinkSocket.h"
#include "LinkTiming.h"
#include "Settings.h"

#include <QDebug>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

GroundClientThread::GroundClientThread(QObject* parent) : QThread(parent)
{
    std::memset(hostIP, 0, sizeof hostIP);
    const QByteArray host = Settings::current().groundAddress.toLatin1();
    std::strncpy(hostIP, host.constData(), sizeof hostIP - 1);
    port = Settings::current().groundPort;
    heartBeatCount = 0;
    qDebug() << "GroundClientThread build";

    auto* timer = new QTimer(this);
    connect(timer, SIGNAL(timeout()), this, SLOT(heartBeatTimer()));
    timer->setInterval(LinkTiming::TickMs);
    timer->start();
}

GroundClientThread::~GroundClientThread()
{
    qDebug() << "GroundClientThread ~";
    stop();
    wait();
    (void)runEnded.load(std::memory_order_acquire);
}

void GroundClientThread::stop()
{
    requestInterruption();
    wake.raise();
}

void GroundClientThread::heartBeatTimer()
{
    ++heartBeatCount;
}

int GroundClientThread::newTcpSocketClient(const char* host, int hostPort)
{
    return LinkSocket::connectPaced(host, hostPort, "ground", wake.fd(),
                                    [this] { return isInterruptionRequested(); });
}

int GroundClientThread::gethostIP(int sockfd, char* buffer)
{
    return LinkSocket::localAddress(sockfd, buffer);
}

void GroundClientThread::sendString(int sockfd, char cmd, char data)
{
    unsigned char frame[LinkFrame::SentFrameSize];
    LinkFrame::build(cmd, data, frame);
    LinkSocket::sendOnce(sockfd, frame, sizeof frame);
}

void GroundClientThread::run()
{
    while (!isInterruptionRequested()) {
        qDebug() << "GroundClientThread run begin";
        const int sockfd = newTcpSocketClient(hostIP, port);
        if (sockfd < 0) {
            break; // stopped while connecting
        }
        char localIP[LinkSocket::IpTextSize];
        const int length = gethostIP(sockfd, localIP);
        qDebug() << "Ground host IP:" << localIP << "length:" << length;
        heartBeatCount = 0;

        receiveFrames(sockfd);

        ::close(sockfd);
        qDebug() << "GroundClientThread run exit";
    }
    runEnded.store(true, std::memory_order_release);
}

void GroundClientThread::receiveFrames(int sockfd)
{
    LinkFrame::ReceiveBuffer buffer(LinkFrame::GroundStart);
    for (;;) {
        const LinkSocket::Wait ready =
            LinkSocket::waitReadable(sockfd, wake.fd(), LinkTiming::ReceiveWaitMs);
        if (ready == LinkSocket::Wait::Woken || isInterruptionRequested()) {
            return;
        }
        // A wait that timed out counts as a receive without a frame.
        if (ready == LinkSocket::Wait::Ready) {
            buffer.prepare();
            const ssize_t nRead = ::recv(sockfd, buffer.next(), buffer.room(), 0);
            if (nRead == 0) {
                return;
            }
            if (nRead < 0) {
                if (errno != EINTR) {
                    return;
                }
            } else if (buffer.received(static_cast<std::size_t>(nRead)) &&
                       LinkFrame::groundKind(buffer.frame()) == LinkFrame::Kind::Heartbeat) {
                heartBeatCount = 0;
                sendString(sockfd, LinkFrame::CommandHeartbeat, LinkFrame::HeartbeatReplyData);
            }
        }
        if (heartBeatCount >= LinkTiming::MissedHeartbeatLimit) {
            heartBeatCount = 0;
            return;
        }
    }
}
