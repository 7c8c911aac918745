/*
 * Carries SIGINT and SIGTERM out of the handler, where few calls are allowed, into the event loop:
 * handle() writes to a pipe, the notifier sees it readable, and drain() empties it and emits
 * stopAsked().
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe's ends: the handler writes, the notifier reads.
int pipeEnds[2] = {-1, -1};
struct sigaction previousInt;
struct sigaction previousTerm;
constexpr int DrainBytes = 64;
} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    // Non-blocking at both ends, so a full pipe cannot stall the handler and drain()'s loop ends
    // once the pipe is empty.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &StopSignals::drain);
    struct sigaction action = {};
    action.sa_handler = &StopSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

StopSignals::~StopSignals()
{
    if (pipeEnds[0] < 0) {
        return;
    }
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    delete notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void StopSignals::handle(int number)
{
    Q_UNUSED(number);
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void StopSignals::drain()
{
    char bytes[DrainBytes];
    // Signals that arrive before this runs are merged into one stopAsked().
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    emit stopAsked();
}
