#pragma once

// The one way a thread blocked in a socket wait is woken from another thread:
// a pipe whose read end sits in every wait of SocketIo. Once raised it stays
// raised, so a wake that comes before the wait is never lost.
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Makes fd() readable for good. Safe from any thread, any number of times.
    void raise();

    // The descriptor to wait on; -1 when the pipe could not be made (then
    // waits are bounded by their time limits alone).
    int fd() const { return readEnd; }

private:
    int readEnd = -1;
    int writeEnd = -1;
};
