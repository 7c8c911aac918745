#pragma once

#include "WakePipe.h"

#include <QThread>
#include <atomic>

// Keeps the link to the vehicle's control host: answers its heartbeat
// frames, reports its version frames and whether the link is up. Connects
// again whenever a connection ends.
class ControlClientThread : public QThread
{
    Q_OBJECT

public:
    explicit ControlClientThread(QObject* parent = nullptr);
    // Stops the thread and waits for it.
    ~ControlClientThread() override;

    // Asks run() to end and wakes it wherever it waits; returns at once. A
    // stopped thread ends at once if it is started again.
    void stop();

    // A connected socket to host:hostPort, or -1 once a stop is requested.
    int newTcpSocketClient(const char* host, int hostPort);
    // The dotted local address of sockfd into buffer (16 bytes); its length.
    int gethostIP(int sockfd, char* buffer);
    // Sends one six-byte frame with cmd and data.
    void sendString(int sockfd, char cmd, char data);

signals:
    void VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer);
    void updateLinkedFlag(bool);

protected:
    void run() override;

private slots:
    void heartBeatTimer();

private:
    // Reads frames until the connection ends or a stop is requested.
    void receiveFrames(int sockfd);

    static constexpr int HostIPSize = 20;

    char hostIP[HostIPSize];
    int port;
    std::atomic<int> heartBeatCount{0};
    bool linkedFlag = false;
    WakePipe wake;
    // Set as the last step of run() and read by the destructor after wait(),
    // so that the end of run() is ordered before the object goes also for
    // tools that cannot look inside QThread::wait (ThreadSanitizer).
    std::atomic<bool> runEnded{false};
};
