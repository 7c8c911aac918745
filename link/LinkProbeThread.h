#pragma once

#include "WakePipe.h"

#include <QByteArray>
#include <QList>
#include <QThread>

#include <atomic>

// The reachability probe of the Link Device click, off the window's thread:
// plain TCP connections to each host in turn, closed at once, nothing sent.
// The hosts are probed in the order given and the probe stops at the first
// that does not answer.
class LinkProbeThread : public QThread
{
    Q_OBJECT

public:
    struct Host
    {
        QByteArray address; // dotted IPv4 text
        int port = 0;
    };

    explicit LinkProbeThread(const QList<Host>& hosts, int timeoutMs, QObject* parent = nullptr);
    // Stops a probe in progress (it then reports nothing) and waits for the thread.
    ~LinkProbeThread() override;

    // True when a TCP connection to address:port is made within timeoutMs.
    // A wake descriptor (-1 for none) that becomes readable ends the wait
    // early, with false.
    static bool reachable(const QByteArray& address, int port, int timeoutMs, int wakeFd = -1);

signals:
    // Once, when every host has answered (true) or one has not (false).
    void probeFinished(bool reachable);

protected:
    void run() override;

private:
    const QList<Host> hosts;
    const int timeoutMs;
    WakePipe wake;
    // Set as the last step of run() and read by the destructor after wait(),
    // so that the end of run() is ordered before the object goes also for
    // tools that cannot look inside QThread::wait (ThreadSanitizer).
    std::atomic<bool> runEnded{false};
};
