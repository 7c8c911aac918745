#include "WakePipe.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool setFlags(int fd)
{
    const int status = ::fcntl(fd, F_GETFL);
    return status >= 0 && ::fcntl(fd, F_SETFL, status | O_NONBLOCK) == 0 &&
           ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

} // namespace

WakePipe::WakePipe()
{
    int ends[2];
    if (::pipe(ends) != 0) {
        return;
    }
    if (!setFlags(ends[0]) || !setFlags(ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
}

WakePipe::~WakePipe()
{
    if (readEnd >= 0) {
        ::close(readEnd);
        ::close(writeEnd);
    }
}

void WakePipe::raise()
{
    if (writeEnd < 0) {
        return;
    }
    // Nobody reads the pipe, so one byte keeps it readable; a full pipe
    // (EAGAIN) is just as readable.
    const char byte = 1;
    ssize_t written;
    do {
        written = ::write(writeEnd, &byte, 1);
    } while (written < 0 && errno == EINTR);
}
