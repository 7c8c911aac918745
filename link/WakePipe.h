#pragma once

// A pipe whose read end sits in every poll set of a link thread, so that a
// stop request from another thread wakes a thread blocked in connect, receive
// or the pause between connection attempts. Once raised it stays raised.
class WakePipe
{
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // Makes fd() readable for good. Safe to call from any thread, repeatedly.
    void raise();

    // Read end, for poll(); -1 if the pipe could not be made.
    int fd() const { return readEnd; }

private:
    int readEnd = -1;
    int writeEnd = -1;
};
