#include "ControlClientThread.h"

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

ControlClientThread::ControlClientThread(QObject* parent) : QThread(parent)
{
    std::memset(hostIP, 0, sizeof hostIP);
    const QByteArray host = Settings::current().controlAddress.toLatin1();
    std::strncpy(hostIP, host.constData(), sizeof hostIP - 1);
    port = Settings::current().controlPort;
    heartBeatCount = 0;
    qDebug() << "ControlClientThread build";

    auto* timer = new QTimer(this);
    connect(timer, SIGNAL(timeout()), this, SLOT(heartBeatTimer()));
    timer->setInterval(LinkTiming::TickMs);
    timer->start();
}

ControlClientThread::~ControlClientThread()
{
    qDebug() << "ControlClientThread ~";
    stop();
    wait();
    (void)runEnded.load(std::memory_order_acquire);
}

void ControlClientThread::stop()
{
    requestInterruption();
    wake.raise();
}

void ControlClientThread::heartBeatTimer()
{
    ++heartBeatCount;
}

int ControlClientThread::newTcpSocketClient(const char* host, int hostPort)
{
    return LinkSocket::connectPaced(host, hostPort, "control", wake.fd(),
                                    [this] { return isInterruptionRequested(); });
}

int ControlClientThread::gethostIP(int sockfd, char* buffer)
{
    return LinkSocket::localAddress(sockfd, buffer);
}

void ControlClientThread::sendString(int sockfd, char cmd, char data)
{
    unsigned char frame[LinkFrame::SentFrameSize];
    LinkFrame::build(cmd, data, frame);
    LinkSocket::sendOnce(sockfd, frame, sizeof frame);
}

void ControlClientThread::run()
{
    while (!isInterruptionRequested()) {
        qDebug() << "ControlClientThread run begin";
        const int sockfd = newTcpSocketClient(hostIP, port);
        if (sockfd < 0) {
            break; // stopped while connecting
        }
        char localIP[LinkSocket::IpTextSize];
        const int length = gethostIP(sockfd, localIP);
        qDebug() << "Control host IP:" << localIP << "length:" << length;
        heartBeatCount = 0;

        receiveFrames(sockfd);

        ::close(sockfd);
        linkedFlag = false;
        emit updateLinkedFlag(linkedFlag);
        qDebug() << "ControlClientThread run exit";
    }
    runEnded.store(true, std::memory_order_release);
}

void ControlClientThread::receiveFrames(int sockfd)
{
    LinkFrame::ReceiveBuffer buffer(LinkFrame::ControlStart);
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
                qDebug() << "control nRead = 0";
                return;
            }
            if (nRead < 0) {
                if (errno != EINTR) {
                    return;
                }
            } else if (buffer.received(static_cast<std::size_t>(nRead))) {
                switch (LinkFrame::controlKind(buffer.frame())) {
                case LinkFrame::Kind::Version: {
                    const LinkFrame::Version v = LinkFrame::decodeVersion(buffer.frame());
                    emit VersionInfo(v.hardType, v.hardVer, v.softVer, v.protocolVer, v.bootVer);
                    break;
                }
                case LinkFrame::Kind::Heartbeat:
                    heartBeatCount = 0;
                    linkedFlag = true;
                    sendString(sockfd, LinkFrame::CommandHeartbeat, LinkFrame::HeartbeatReplyData);
                    emit updateLinkedFlag(linkedFlag);
                    break;
                case LinkFrame::Kind::Ignored:
                    break;
                }
            }
        }
        const int count = heartBeatCount;
        if (count >= LinkTiming::MissedHeartbeatLimit) {
            qDebug("heartBeat is %d,break", count);
            heartBeatCount = 0;
            return;
        }
    }
}
