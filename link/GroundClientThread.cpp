/*
 * Answers heartbeat frames on the ground link and drops other frames; connecting, counting ticks
 * and reconnecting are left to the base class.
 */
#include "GroundClientThread.h"

#include "LinkFrame.h"

#include <QDebug>

namespace {
// Held by reference in the base class, so it needs static lifetime.
constexpr LinkClientThread::Side GroundSide = {"GroundClientThread", "ground",
                                               "Ground host IP:", LinkFrame::GroundStart};
} // namespace

GroundClientThread::GroundClientThread(const QString& address, int port, QObject* parent)
    : LinkClientThread(GroundSide, address, port, parent)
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
