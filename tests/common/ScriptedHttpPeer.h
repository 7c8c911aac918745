#pragma once

#include <QByteArray>
#include <QList>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP peer on 127.0.0.1 for the tests of the HTTP client, the download and
// the window's camera requests. It listens on a port of the system's choice
// before the constructor returns, then serves one connection after another on
// a thread of its own, playing a list of steps on each. It records every byte
// it receives and the header block of every request it reads.
//
// A connection whose steps run out ends as with close(): the peer ends its
// side of the stream and reads until the client closes, so that a client that
// sends more than it should, or never closes, shows.
class ScriptedHttpPeer
{
public:
    struct Step
    {
        enum Kind
        {
            ReadRequest, // read up to the empty line, then a Content-Length body
            Send,        // send `bytes` whole
            Pause,       // wait `ms` before the next step
            Close,       // end of stream (FIN), then read until the client closes
            Reset,       // abort the connection (RST)
            Silent,      // say nothing more; read until the client closes
        };
        Kind kind;
        QByteArray bytes;
        int ms;
    };
    using Script = std::vector<Step>;
    // The steps that answer a request, chosen by the request line's target.
    // Called on the peer's thread, once the request is in.
    using Responder = std::function<Script(const QByteArray& target)>;
    // The same, given the request's whole header block as well (its Range
    // field, say).
    using RequestResponder =
        std::function<Script(const QByteArray& target, const QByteArray& request)>;

    static Step readRequest() { return {Step::ReadRequest, {}, 0}; }
    static Step send(const QByteArray& bytes) { return {Step::Send, bytes, 0}; }
    static Step send(const std::string& bytes) { return send(QByteArray::fromStdString(bytes)); }
    static Step send(const char* bytes) { return send(QByteArray(bytes)); }
    static Step pause(int ms) { return {Step::Pause, {}, ms}; }
    static Step close() { return {Step::Close, {}, 0}; }
    static Step reset() { return {Step::Reset, {}, 0}; }
    static Step silent() { return {Step::Silent, {}, 0}; }

    // Answers: these bytes, then the end of the stream.
    static Script reply(const QByteArray& bytes) { return {send(bytes), close()}; }
    // These bytes, then silence until the client closes (a stall, a hang).
    static Script replyAndHold(const QByteArray& bytes) { return {send(bytes), silent()}; }
    // A 200 reply with Content-Length and the body, then the end of the stream.
    static Script ok(const QByteArray& body);
    // No answer: the connection ends at once.
    static Script dropped() { return {close()}; }

    // Serves every connection until destroyed: reads its request, then plays
    // the responder's answer (none until one is set).
    ScriptedHttpPeer();
    // Plays one script per connection, in the order the connections arrive,
    // then takes no more.
    explicit ScriptedHttpPeer(std::vector<Script> connections);
    explicit ScriptedHttpPeer(Script connection);
    // Serves every connection as the first constructor does, on this port
    // (one a peer before had, say, to play a camera that comes back).
    struct OnPort
    {
        int port;
    };
    explicit ScriptedHttpPeer(OnPort port);
    ~ScriptedHttpPeer();
    ScriptedHttpPeer(const ScriptedHttpPeer&) = delete;
    ScriptedHttpPeer& operator=(const ScriptedHttpPeer&) = delete;

    // False when the peer could not listen (then port() is 0).
    bool listening() const { return listenPort != 0; }
    int port() const { return listenPort; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path) const;

    void setResponder(const Responder& responder);
    void setRequestResponder(const RequestResponder& responder);
    // The same answer to every request from now on.
    void setReply(const Script& answer);

    // Waits until every scripted connection has ended; false after `ms`.
    bool waitFinished(int ms);
    // Bytes received on connection `index` (0 first, counted from the last clear).
    QByteArray received(std::size_t index = 0) const;
    // The header blocks of the requests read so far, in arrival order.
    QList<QByteArray> requests() const;
    // Their request lines' targets.
    QList<QByteArray> targets() const;
    // Forgets what was received and read so far.
    void clear();
    // True when a client has connected, whether accepted yet or still queued.
    bool connectionSeen() const;

private:
    struct Connection
    {
        int fd;
        std::size_t index;  // counted from the start
        QByteArray unread;  // received, not yet taken by a ReadRequest step
        QByteArray request; // the last request's header block
    };

    void listen(int port = 0);
    void run();
    void play(Connection& connection, const Script& script);
    bool readRequestOf(Connection& connection);
    bool receiveInto(Connection& connection);
    bool sendAll(int fd, const QByteArray& bytes) const;
    void drain(Connection& connection);
    bool waitFor(int fd, short events) const;
    bool stopWithin(int ms) const;

    const bool scripted;
    std::vector<Script> scripts;
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    int listenPort = 0;

    mutable std::mutex lock;
    std::condition_variable changed;
    RequestResponder responder;
    std::vector<QByteArray> logs;
    std::size_t forgotten = 0; // connections before the last clear
    QList<QByteArray> requestBlocks;
    std::size_t accepted = 0;
    bool finished = false;
    std::thread worker;
};
