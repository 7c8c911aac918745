#pragma once

// How a socket step of SocketIo ended. Each failing result also leaves errno
// set, so that callers that speak errno (the HTTP client) keep doing so:
// TimedOut sets ETIMEDOUT, Woken sets ECANCELED, Failed keeps the errno of the
// system call that failed.
enum class IoResult
{
    Ready,    // done: connected, bytes moved, or the descriptor is ready
    End,      // the peer ended the stream (a receive got 0 bytes)
    Failed,   // a socket error: refused, reset, broken pipe, ...
    TimedOut, // nothing happened within the time given
    Woken,    // the wake descriptor became readable first
};
