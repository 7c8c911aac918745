#pragma once

#include "Deadline.h"
#include "IoResult.h"

#include <cstddef>
#include <netinet/in.h>

// The program's one layer over POSIX stream sockets, shared by the link
// threads, the HTTP client and the download. Every wait is bounded by a time
// limit and also watches a wake descriptor (WakeSignal::fd(), or -1 for none),
// so a thread blocked here can always be stopped promptly. Sends and receives
// never block inside the system call, whatever the socket's mode, and a send
// to a closed peer fails with EPIPE instead of raising SIGPIPE, which would
// end the whole program. EINTR is retried here, with the time that is left,
// and never reaches a caller.
namespace SocketIo {

// A fresh IPv4 stream socket, close-on-exec, or -1.
int openStream();

// The address of dotted IPv4 text and a port; false when host is not such text.
bool peerAddress(const char* host, int port, sockaddr_in& peer);

// Connects fd to peer within timeoutMs: Ready, Failed (refused, unreachable;
// errno says which), TimedOut or Woken. The socket's blocking mode is kept.
IoResult connectWithin(int fd, const sockaddr_in& peer, int wakeFd, int timeoutMs);

// Waits until fd is ready for events (POLLIN, POLLOUT) or reports an error or
// a hang-up, which the next socket call then names: Ready, TimedOut once the
// deadline passes, Woken, or Failed when the wait itself fails.
IoResult waitFor(int fd, short events, int wakeFd, const Deadline& deadline);

// One send of up to length bytes, waiting at most idleMs for room (0: no wait).
// Ready with sent > 0, or the reason nothing was taken.
IoResult sendSome(int fd, const void* data, std::size_t length, std::size_t& sent, int wakeFd,
                  int idleMs);

// Sends all length bytes; each wait for room is bounded by idleMs, so a peer
// that keeps reading, however slowly, is never given up on.
IoResult sendAll(int fd, const void* data, std::size_t length, int wakeFd, int idleMs);

// One receive of up to length bytes, waiting at most idleMs for them (0: no
// wait). Ready with received > 0, End at the end of the stream, or the reason
// nothing came.
IoResult receiveSome(int fd, void* buffer, std::size_t length, std::size_t& received, int wakeFd,
                     int idleMs);

// Waits ms unless woken first: TimedOut once the time has passed, or Woken.
IoResult pause(int wakeFd, int ms);

} // namespace SocketIo
