#pragma once

#include "StoppableThread.h"

#include <QString>
#include <atomic>

// The loop that both link threads run: connect to the host, receive frames
// and answer its heartbeats, end the connection once MissedHeartbeatLimit
// ticks pass without one, and connect again, until stopped. A subclass says
// what a frame means on its link and what it reports; the texts of the log
// lines come from its Side.
class LinkClientThread : public StoppableThread
{
    Q_OBJECT

public:
    // What tells one link from the other in the shared loop and its log.
    struct Side
    {
        const char* className;   // "ControlClientThread": "... build", "... run begin"
        const char* socketWord;  // "control": "control new socket begin"
        const char* hostIpLabel; // "Control host IP:"
        unsigned char startByte; // of the host's frames, for the receive buffer
    };

    ~LinkClientThread() override;

    // A connected socket to host:hostPort, or -1 once a stop is requested.
    int newTcpSocketClient(const char* host, int hostPort);
    // The dotted local address of sockfd into buffer (16 bytes); its length.
    int gethostIP(int sockfd, char* buffer);
    // Sends one six-byte frame with cmd and data.
    void sendString(int sockfd, char cmd, char data);

protected:
    // Logs "<className> build" and starts the tick timer.
    LinkClientThread(const Side& side, const QString& host, int hostPort, QObject* parent);

    // One received frame (ReceiveBufferSize bytes, zeros past what came).
    virtual void frameReceived(int sockfd, const unsigned char* frame) = 0;
    // The peer ended the stream.
    virtual void peerClosed() {}
    // The connection is given up: count ticks have passed without a heartbeat.
    virtual void heartbeatsMissed(int /*count*/) {}
    // A connection has ended, whatever the cause, and its socket is closed.
    virtual void connectionEnded() {}

    // A heartbeat frame came: the count starts again and the reply goes out.
    void answerHeartbeat(int sockfd);

private slots:
    void heartBeatTimer();

private:
    void work() final;
    // Reads frames until the connection ends or a stop is requested.
    void receiveFrames(int sockfd);

    static constexpr int HostIPSize = 20;

    const Side& side;
    char hostIP[HostIPSize];
    int port;
    // Ticks since the last heartbeat frame or since the connection was made:
    // incremented by the timer on the window's thread, reset and tested here.
    std::atomic<int> heartBeatCount{0};
};
