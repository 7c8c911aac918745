#pragma once

#include <functional>
#include <netinet/in.h>

// POSIX socket steps shared by the two link threads. Every wait also watches
// a wake descriptor (see WakePipe) and is bounded, so a thread can always be
// stopped promptly.
namespace LinkSocket {

enum class Wait
{
    Ready,    // the socket is ready (connected, or has bytes / an end to read)
    Failed,   // the attempt failed (refused, unreachable, socket error)
    TimedOut, // nothing happened within the time given
    Woken,    // the wake descriptor became readable
};

// A fresh IPv4 stream socket bound to the wildcard address and port 0, or -1.
// The bind result is not examined: connect() binds anyway if it failed.
int openBound();

// The peer address for dotted IPv4 text and a port.
sockaddr_in peerAddress(const char* host, int port);

// Connects sockfd to peer, waiting at most timeoutMs. The socket is left in
// blocking mode when connected.
Wait connectWithin(int sockfd, const sockaddr_in& peer, int wakeFd, int timeoutMs);

// Waits until sockfd has something to receive (bytes, end of stream or an
// error), at most timeoutMs. An interrupted wait counts as TimedOut.
Wait waitReadable(int sockfd, int wakeFd, int timeoutMs);

// The connection loop of a link thread: a fresh bound socket per attempt,
// closed when the attempt fails, failed attempts at most once per
// LinkTiming::AttemptPeriodMs. Logs "<side> new socket begin", "... bind ok"
// (once) and "... success". Returns the connected socket, or -1 once woken or
// once stopRequested() is true.
int connectPaced(const char* host, int port, const char* side, int wakeFd,
                 const std::function<bool()>& stopRequested);

// Waits timeoutMs unless woken first; false when woken.
bool pause(int wakeFd, int timeoutMs);

// Writes the dotted text of the socket's local IPv4 address, with its NUL,
// into buffer (at least IpTextSize bytes) and returns the text's length. On
// failure prints "Get IP failed" and gives 0.0.0.0.
constexpr int IpTextSize = 16;
int localAddress(int sockfd, char* buffer);

// Sends len bytes in one send call, result not examined. A peer that has gone
// away must not raise SIGPIPE, which would end the whole program, and one that
// no longer reads must not block the thread: with no room left the bytes are
// dropped.
void sendOnce(int sockfd, const void* bytes, int len);

} // namespace LinkSocket
