#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback HTTP peer for the client's tests. It listens on 127.0.0.1 at a
// free port before the constructor returns, then serves one scripted
// connection after another on a thread of its own and records every byte it
// receives. After the last step of a script it closes its side and keeps
// reading until the client closes, so that a client that sends more than it
// should, or never closes, shows.
class ScriptedServer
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
            Silent,      // say nothing; read until the client closes
        };
        Kind kind;
        std::string bytes;
        int ms;
    };
    using Script = std::vector<Step>;

    static Step readRequest() { return {Step::ReadRequest, {}, 0}; }
    static Step send(const std::string& bytes) { return {Step::Send, bytes, 0}; }
    static Step pause(int ms) { return {Step::Pause, {}, ms}; }
    static Step close() { return {Step::Close, {}, 0}; }
    static Step reset() { return {Step::Reset, {}, 0}; }
    static Step silent() { return {Step::Silent, {}, 0}; }

    // One script per connection, played in the order the connections arrive.
    explicit ScriptedServer(std::vector<Script> connections);
    explicit ScriptedServer(Script connection);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    unsigned short port() const { return listenPort; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path) const;

    // Waits until every scripted connection has ended; false after `ms`.
    bool waitFinished(int ms);
    // Bytes received on connection `index` (0 first).
    std::string received(size_t index = 0) const;
    // True when a client has connected, whether accepted yet or still queued.
    bool connectionSeen() const;

private:
    void run();
    void serve(int fd, const Script& script, std::string& log);
    bool waitFor(int fd, short events, int ms) const;
    bool stopWithin(int ms) const;
    void drain(int fd, std::string& log);

    std::vector<Script> scripts;
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    unsigned short listenPort = 0;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> logs;
    size_t accepted = 0;
    bool finished = false;
    std::thread worker;
};
