#include "GroundClientThread.h"

#include "LinkFrame.h"
#include "Settings.h"

#include <QDebug>

namespace {
constexpr LinkClientThread::Side GroundSide = {"GroundClientThread", "ground",
                                               "Ground host IP:", LinkFrame::GroundStart};
} // namespace

GroundClientThread::GroundClientThread(QObject* parent)
    : LinkClientThread(GroundSide, Settings::current().groundAddress,
                       Settings::current().groundPort, parent)
{
}

GroundClientThread::~GroundClientThread()
{
    qDebug() << "GroundClientThread ~";
    // Before this class goes: run() calls its functions.
    stopAndWait();
}

void GroundClientThread::frameReceived(int sockfd, const unsigned char* frame)
{
    if (LinkFrame::groundKind(frame) == LinkFrame::Kind::Heartbeat) {
        answerHeartbeat(sockfd);
    }
}
