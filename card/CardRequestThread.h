#pragma once

#include "StoppableThread.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

// Makes the window's camera CGI requests on a thread of its own, one after
// another in the order they were queued, and hands each reply back by a
// queued signal, so that a slow camera never holds the window's thread.
class CardRequestThread : public StoppableThread
{
    Q_OBJECT

public:
    explicit CardRequestThread(QObject* parent = nullptr);
    // Cancels the request in progress and drops the queued ones (none of them
    // reports), then waits for the thread: prompt, whatever the camera does.
    ~CardRequestThread() override;

    // Queues a GET of url; tag comes back with its reply. idleTimeoutMs is
    // the longest wait for the camera during this request (0: the HTTP
    // client's usual limit). Callable from any thread, before or after start().
    void get(int tag, const QString& url, int idleTimeoutMs = 0);

signals:
    // Once per request, in the order queued: ok is the HTTP client's result
    // (the reply's body was read to its end), status the reply's status code
    // (0 without one), body the reply's bytes, and failure why a request
    // failed (an HTTPResponse::Failure: no connection, a time-out, a broken
    // exchange).
    void replied(int tag, bool ok, int status, QByteArray body, int failure);

protected:
    void work() override;
    // Drops the queue and wakes a worker waiting for the next request; the
    // HTTP client's waits end through the wake descriptor.
    void wakeWork() override;

private:
    struct Request
    {
        int tag = 0;
        std::string url;
        int idleTimeoutMs = 0;
    };

    // The next request, or false once the thread is asked to stop.
    bool next(Request& request);

    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Request> requests;
    bool stopping = false;
};
