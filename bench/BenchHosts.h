#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The vehicle's control and ground hosts for the link measurements, on
// 127.0.0.1, in a thread of their own so that their timing does not depend on
// the window's event loop. Each new control connection gets a version frame
// and then a heartbeat every second; each ground connection a heartbeat every
// second. Whatever comes back is read and dropped.
class BenchHosts
{
public:
    using Clock = std::chrono::steady_clock;

    BenchHosts();
    ~BenchHosts();
    BenchHosts(const BenchHosts&) = delete;
    BenchHosts& operator=(const BenchHosts&) = delete;

    // Listens on two free loopback ports and starts the thread; false on failure.
    bool start();
    int controlPort() const { return controlListenPort; }
    int groundPort() const { return groundListenPort; }

    // The control host stops sending anything, also on new connections. The
    // result is the moment of its last frame on a link connection: from then
    // on the link hears nothing.
    Clock::time_point fallSilent();
    // The control host speaks again (new connections get their frames).
    void speakAgain();
    // Closes every open control connection now; the moment of closing.
    Clock::time_point closeControl();
    // Stops listening and closes every connection: both hosts refuse from now on.
    void refuseAll();
    // Open control connections that have received at least one frame.
    int linkedControlConnections();

private:
    struct Connection
    {
        int fd = -1;
        bool control = false;
        Clock::time_point nextFrame;
        bool versionSent = false;
        bool framed = false;
    };

    void run();
    void sendDue(Connection& c, Clock::time_point now);
    void closeAll(bool controlOnly);

    int controlListen = -1;
    int groundListen = -1;
    int controlListenPort = 0;
    int groundListenPort = 0;
    int wakeFds[2] = {-1, -1};

    std::mutex mutex;
    std::vector<Connection> connections;
    bool silent = false;
    bool refusing = false;
    Clock::time_point lastControlFrame;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
