#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <thread>

// A camera stand-in on 127.0.0.1 (port chosen by the system) for the download
// tests. It takes one connection at a time, records the request bytes up to
// the blank line, plays the reply it was given and closes, or, when asked to
// hold, keeps the connection open until the client closes it.
class ScriptedPeer
{
public:
    struct Reply
    {
        QByteArray bytes;
        bool holdOpen = false;
    };

    ScriptedPeer();
    ~ScriptedPeer();

    // Binds and starts listening; the port is known once this returns true.
    bool start();
    int port() const { return boundPort; }

    void setReply(const Reply& reply);
    // Requests recorded so far, in the order the connections came in.
    QList<QByteArray> requests() const;

private:
    void serve();
    void handle(int fd);

    int listenFd = -1;
    int stopFds[2] = {-1, -1};
    int boundPort = 0;
    std::thread worker;
    mutable std::mutex lock;
    Reply reply;
    QList<QByteArray> recorded;
};

// Bodies the download tests serve: recognisable bytes, and their chunked form.
namespace ScriptedBody {
// size bytes of a fixed pattern that no shift or truncation reproduces.
QByteArray pattern(int size);
// body in chunks of at most piece bytes, ended by the last chunk.
QByteArray chunked(const QByteArray& body, int piece);
} // namespace ScriptedBody
