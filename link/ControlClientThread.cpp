/*
 * Sorts the control host's frames into versions, heartbeats and the rest, and passes versions and
 * the link state on as signals. The shared loop calls these functions while a connection lasts,
 * and connectionEnded() after its socket is closed.
 */
#include "ControlClientThread.h"

#include "LinkFrame.h"

#include <QDebug>

namespace {
// The base class keeps a reference to this, so it must outlive every thread object.
constexpr LinkClientThread::Side ControlSide = {"ControlClientThread", "control",
                                                "Control host IP:", LinkFrame::ControlStart};
} // namespace

ControlClientThread::ControlClientThread(const QString& address, int port, QObject* parent)
    : LinkClientThread(ControlSide, address, port, parent)
{
}

ControlClientThread::~ControlClientThread()
{
    qDebug() << "ControlClientThread ~";
    // Before this class goes: run() calls its functions.
    stopAndWait();
}

void ControlClientThread::frameReceived(int sockfd, const unsigned char* frame)
{
    switch (LinkFrame::controlKind(frame)) {
    case LinkFrame::Kind::Version: {
        const LinkFrame::Version v = LinkFrame::decodeVersion(frame);
        emit VersionInfo(v.hardType, v.hardVer, v.softVer, v.protocolVer, v.bootVer);
        break;
    }
    case LinkFrame::Kind::Heartbeat:
        answerHeartbeat(sockfd);
        linkedFlag = true;
        // Emitted for each heartbeat, not only when the state changes.
        emit updateLinkedFlag(linkedFlag);
        break;
    case LinkFrame::Kind::Ignored:
        break;
    }
}

void ControlClientThread::peerClosed()
{
    qDebug() << "control nRead = 0";
}

void ControlClientThread::heartbeatsMissed(int count)
{
    qDebug("heartBeat is %d,break", count);
}

void ControlClientThread::connectionEnded()
{
    // Also reported when the connection ended before its first heartbeat.
    linkedFlag = false;
    emit updateLinkedFlag(linkedFlag);
}
