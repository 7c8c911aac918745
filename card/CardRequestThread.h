#pragma once

#include "HTTPSession.h"
#include "StoppableThread.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

// Makes the camera's CGI requests on a thread of its own, one after another
// in the order they were queued, so that a slow camera never holds the
// owner's thread. Each reply waits in a queue of its own, under the lock,
// and a queued signal tells the owner's thread to take it: no reply's
// buffer passes between the threads behind the lock's back.
class CardRequestThread : public StoppableThread
{
    Q_OBJECT

public:
    // Each request's session has limits (a request's own idle limit aside).
    explicit CardRequestThread(const HTTPSession::Limits& limits = {}, QObject* parent = nullptr);
    // Cancels the request in progress and drops the queued ones (none of them
    // reports), then waits for the thread: prompt, whatever the camera does.
    ~CardRequestThread() override;

    // Queues a GET of url; tag comes back with its reply. idleTimeoutMs is
    // the longest wait for the camera during this request (0: the idle limit
    // of the thread's limits). Callable from any thread, before or after start().
    void get(int tag, const QString& url, int idleTimeoutMs = 0);

    // One reply, in the order its request was queued: ok is the HTTP
    // client's result (the reply's body was read to its end), status the
    // reply's status code (0 without one), body the reply's bytes, and
    // failure why a request failed (an HTTPResponse::Failure: no connection,
    // a time-out, a broken exchange, a reply that does not parse) and
    // unreadable the rule such a reply broke (a ReplyFault).
    struct Reply
    {
        int tag = 0;
        bool ok = false;
        int status = 0;
        QByteArray body;
        int failure = 0;
        int unreadable = 0;
    };
    // The oldest reply not taken yet; false when there is none.
    bool takeReply(Reply& reply);

signals:
    // A reply is waiting (takeReply), once per request.
    void replyReady();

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

    const HTTPSession::Limits limits;
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Request> requests;
    std::deque<Reply> replies;
    bool stopping = false;
};
