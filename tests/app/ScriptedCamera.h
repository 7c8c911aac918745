#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <mutex>
#include <thread>

// A camera stand-in on 127.0.0.1 (port chosen by the system) for the tests
// that need an exact reply or an exact fault. One connection at a time: it
// reads the request up to its blank line, records it, asks the script for the
// reply to its target and sends it, or closes without a word (a failed
// request for the window's HTTP client), then closes the connection.
class ScriptedCamera
{
public:
    struct Reply
    {
        QByteArray bytes;
        bool drop = false;
    };
    // Called on the camera's own thread with the request line's target.
    using Script = std::function<Reply(const QByteArray& target)>;

    ScriptedCamera();
    ~ScriptedCamera();
    ScriptedCamera(const ScriptedCamera&) = delete;
    ScriptedCamera& operator=(const ScriptedCamera&) = delete;

    // Binds and starts listening; the port is known once this returns true.
    bool start();
    int port() const { return boundPort; }

    void setScript(const Script& script);
    // Requests recorded so far (each up to its blank line), in arrival order.
    QList<QByteArray> requests() const;
    // The request lines' targets, in arrival order.
    QList<QByteArray> targets() const;
    void clear();

    // A 200 reply with Content-Length and the body.
    static Reply ok(const QByteArray& body);
    // No reply at all: the connection closes at once.
    static Reply dropped();

private:
    void serve();
    void handle(int fd);

    int listenFd = -1;
    int stopFds[2] = {-1, -1};
    int boundPort = 0;
    std::thread worker;
    mutable std::mutex lock;
    Script script;
    QList<QByteArray> recorded;
};
