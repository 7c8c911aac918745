#pragma once

#include <string>

// The socket layer of the HTTP client: at most one IPv4 TCP connection, raw
// sends and receives, and two framed reads. It keeps no buffer: readLine takes
// one byte per receive, so whatever follows a line's line feed is still in the
// socket for the next read.
//
// Every wait is bounded (the waits are those of SocketIo). Connecting gives up
// after the connect limit; a send or receive that makes no progress within the
// idle limit fails with ETIMEDOUT, exactly as a socket error would. A send to a
// closed peer fails with EPIPE and never raises SIGPIPE.
class HTTPSession
{
public:
    // Loose enough for a camera on a wired or Wi-Fi link (a lost SYN is resent
    // after a second), tight enough that a dead peer frees the caller soon.
    static constexpr int DefaultConnectTimeoutMs = 3000;
    static constexpr int DefaultIdleTimeoutMs = 10000;

    // A session's time limits, given when it is made; 0 or less: the default.
    struct Limits
    {
        int connectMs = DefaultConnectTimeoutMs;
        int idleMs = DefaultIdleTimeoutMs;
    };

    // This session's idle limit for one exchange, for a peer that is known to
    // think for long before it answers; 0 or less: the limit it was made with.
    void setIdleTimeout(int ms);
    // The idle limit in force for this session.
    int idleLimitMs() const;
    // The connect limit it was made with.
    int connectLimitMs() const { return limits.connectMs; }

    // A descriptor that, once readable, makes every wait of the calling
    // thread's sessions fail at once with ECANCELED, as a socket error would;
    // -1 (the default) for none. A thread that makes requests can so be
    // stopped from another thread without waiting out a time limit.
    static void setThreadCancelDescriptor(int fd);

    // With the default limits.
    HTTPSession();
    explicit HTTPSession(const Limits& limits);
    ~HTTPSession();
    HTTPSession(const HTTPSession&) = delete;
    HTTPSession& operator=(const HTTPSession&) = delete;

    // Creates the socket when there is none; true when the session has one.
    bool initSocket();
    // `address` and `port` in network byte order. Creates the socket when there
    // is none and never replaces an existing one, so a second connect fails.
    bool connect(unsigned int address, unsigned short port);
    // One send; the number of bytes taken (may be fewer than `length`) or < 0.
    int send(const char* data, int length);
    // One receive; bytes received, 0 at end of stream, < 0 on error.
    int read(char* buffer, int length);
    // The same, waiting at most timeoutMs for the first byte (ETIMEDOUT after).
    int readWithin(char* buffer, int length, int timeoutMs);
    // One line into `line` (emptied first), line feed kept. Stops after
    // `maxLength` bytes when that is above 0. The bytes read, or -1 when an
    // error came before any byte.
    int readLine(std::string& line, int maxLength);
    // Up to `length` bytes into `data` (emptied first). Fewer means the stream
    // ended or failed; never negative.
    int readLimit(std::string& data, int length);
    void closeSession();
    // Whether the last connect, send or receive failed because its time limit
    // ran out without progress (errno alone cannot tell: other calls leave
    // ETIMEDOUT behind).
    bool timedOut() const { return lastTimedOut; }
    // Whether connect() made a connection since the socket was made.
    bool connected() const { return madeConnection; }

    // -1 when the session has no socket. The session owns the descriptor.
    int socketFd;

private:
    Limits limits;
    // 0: the idle limit of limits.
    int ownIdleLimitMs = 0;
    bool lastTimedOut = false;
    bool madeConnection = false;
};
