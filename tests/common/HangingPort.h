#pragma once

// A loopback port where a connection attempt hangs until the client gives
// up, as with a host that is switched off: a listening socket whose accept
// queue is full (nobody accepts), so the kernel drops every further SYN.
class HangingPort
{
public:
    HangingPort() = default;
    ~HangingPort();
    HangingPort(const HangingPort&) = delete;
    HangingPort& operator=(const HangingPort&) = delete;

    // Listens and fills the queue; true once a test connection has been
    // seen to hang.
    bool open();
    int port() const { return boundPort; }

private:
    static constexpr int MaxFillers = 16;

    int listener = -1;
    int fillers[MaxFillers];
    int fillerCount = 0;
    int boundPort = 0;
};
