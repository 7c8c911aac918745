#pragma once

#include "LinkClientThread.h"

// Keeps the link to the vehicle's control host: answers its heartbeat
// frames, reports its version frames and whether the link is up. Connects
// again whenever a connection ends.
class ControlClientThread : public LinkClientThread
{
    Q_OBJECT

public:
    // The control host at address (dotted IPv4) and port.
    ControlClientThread(const QString& address, int port, QObject* parent = nullptr);
    // Stops the thread and waits for it.
    ~ControlClientThread() override;

signals:
    void VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer);
    void updateLinkedFlag(bool);

private:
    void frameReceived(int sockfd, const unsigned char* frame) override;
    void peerClosed() override;
    void heartbeatsMissed(int count) override;
    void connectionEnded() override;

    // A heartbeat frame has come on the current connection.
    bool linkedFlag = false;
};
