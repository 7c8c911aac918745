#include "WakeSignal.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

WakeSignal::WakeSignal()
{
    int ends[2];
    // Close-on-exec: a child process must not hold the pipe. Non-blocking:
    // raise() must never wait, even on a pipe that is full.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        readEnd = ends[0];
        writeEnd = ends[1];
    }
}

WakeSignal::~WakeSignal()
{
    if (readEnd >= 0) {
        ::close(readEnd);
        ::close(writeEnd);
    }
}

void WakeSignal::raise()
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
