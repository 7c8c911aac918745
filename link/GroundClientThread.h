#pragma once

#include "LinkClientThread.h"

// Keeps the link to the vehicle's ground host: only answers its heartbeat
// frames and reports nothing. Connects again whenever a connection ends.
class GroundClientThread : public LinkClientThread
{
    Q_OBJECT

public:
    // The ground host at address (dotted IPv4) and port.
    GroundClientThread(const QString& address, int port, QObject* parent = nullptr);
    // Stops the thread and waits for it.
    ~GroundClientThread() override;

private:
    void frameReceived(int sockfd, const unsigned char* frame) override;
};
