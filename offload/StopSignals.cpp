/*
 * Carries SIGINT and SIGTERM out of the handler through a non-blocking pipe: the handler stores
 * the number and writes it as a byte, the notifier wakes the event loop, and drain() empties the
 * pipe and emits. The pipe and the saved actions are shared by the whole process, as a static
 * handler has no object to reach.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#include <atomic>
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
// A shell's status for a command a signal ended: this plus the number.
constexpr int SignalStatusBase = 128;
// Lock-free, so that the handler may set it.
std::atomic<int> firstCaught{0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");
} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    firstCaught.store(0);
    // Non-blocking, so that drain() stops at an empty pipe and the handler never hangs on a full
    // one.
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
    // Without a pipe no handler was installed, so there is no saved action to put back.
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

int StopSignals::caught()
{
    return firstCaught.load();
}

int StopSignals::exitStatus(int number)
{
    return SignalStatusBase + number;
}

void StopSignals::handle(int number)
{
    // write() may change errno under the code that was interrupted.
    const int saved = errno;
    int none = 0;
    // Only a 0 is replaced: SIGINT, then SIGTERM, leaves 2.
    firstCaught.compare_exchange_strong(none, number);
    // Both numbers fit a byte.
    const char byte = char(number);
    (void)!::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void StopSignals::drain()
{
    char bytes[DrainBytes];
    int first = 0;
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0) {
        // Bytes 2, 2, 15 waiting together give one stopAsked(2).
        if (first == 0) {
            first = int(static_cast<unsigned char>(bytes[0]));
        }
    }
    if (first != 0) {
        emit stopAsked(first);
    }
}
