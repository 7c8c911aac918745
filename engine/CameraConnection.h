#pragma once

#include "ByteSource.h"
#include "IoResult.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

#include <netinet/in.h>

class ProgressThrottle;

// The download's one TCP connection to the camera, closed with the object.
// Every step goes through SocketIo: each wait is bounded (the connect by its
// own limit, the rest by the idle limit) and ends at once with Woken when the
// thread's wake descriptor is raised. A receive also ends Woken, before it
// takes any byte, once stopped() is true, so a stop is seen however fast the
// peer sends. While a receive waits, a progress report that falls due is
// delivered, so that a pause in the body does not leave the bar behind. The
// reply reader reads from it as its byte source.
class CameraConnection : public ByteSource
{
public:
    CameraConnection(int wakeFd, std::function<bool()> stopped, int idleTimeoutMs,
                     ProgressThrottle* progress);
    ~CameraConnection() override;
    CameraConnection(const CameraConnection&) = delete;
    CameraConnection& operator=(const CameraConnection&) = delete;

    // Makes the socket; its descriptor, negative when none could be made.
    int open();
    IoResult connectTo(const sockaddr_in& peer, int timeoutMs);
    IoResult sendAll(const QByteArray& bytes);
    // Reads up to size bytes: Ready with count > 0, End at the end of the
    // stream, or the reason none came.
    IoResult readSome(char* buffer, std::size_t size, std::size_t& count) override;

private:
    int fd = -1;
    int wakeFd;
    std::function<bool()> stopped;
    int idleTimeoutMs;
    ProgressThrottle* progress;
};
