#pragma once

#include <functional>

// The socket steps of a link thread that belong to the link alone, built on
// SocketIo: the paced connection loop with its bound sockets, the local
// address text and the frame send that never waits.
namespace LinkSocket {

// A fresh IPv4 stream socket bound to the wildcard address and port 0, or -1.
// The bind result is not examined: connect() binds anyway if it failed.
int openBound();

// The connection loop of a link thread: a fresh bound socket per attempt,
// closed when the attempt fails, failed attempts at most once per
// LinkTiming::AttemptPeriodMs. Logs "<side> new socket begin", "... bind ok"
// (once) and "... success". Returns the connected socket, or -1 once woken
// through wakeFd or once stopRequested() is true.
int connectPaced(const char* host, int port, const char* side, int wakeFd,
                 const std::function<bool()>& stopRequested);

// Writes the dotted text of the socket's local IPv4 address, with its NUL,
// into buffer (at least IpTextSize bytes) and returns the text's length. On
// failure prints "Get IP failed" and gives 0.0.0.0.
constexpr int IpTextSize = 16;
int localAddress(int sockfd, char* buffer);

// Sends len bytes in one send call, result not examined. A peer that has gone
// away must not raise SIGPIPE, and one that no longer reads must not block
// the thread: with no room left the bytes are dropped.
void sendOnce(int sockfd, const void* bytes, int len);

} // namespace LinkSocket
