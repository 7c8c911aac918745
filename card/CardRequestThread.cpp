#include "CardRequestThread.h"

#include "HTTPClient.h"
#include "HTTPSession.h"

CardRequestThread::CardRequestThread(const HTTPSession::Limits& limits, QObject* parent)
    : StoppableThread(parent), limits(limits)
{
}

bool CardRequestThread::takeReply(Reply& reply)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (replies.empty()) {
        return false;
    }
    reply = std::move(replies.front());
    replies.pop_front();
    return true;
}

CardRequestThread::~CardRequestThread()
{
    stopAndWait();
}

void CardRequestThread::get(int tag, const QString& url, int idleTimeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back({tag, url.toStdString(), idleTimeoutMs});
    }
    queued.notify_one();
}

void CardRequestThread::wakeWork()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        requests.clear();
    }
    queued.notify_all();
}

bool CardRequestThread::next(Request& request)
{
    std::unique_lock<std::mutex> lock(mutex);
    queued.wait(lock, [this] { return stopping || !requests.empty(); });
    if (stopping) {
        return false;
    }
    request = std::move(requests.front());
    requests.pop_front();
    return true;
}

void CardRequestThread::work()
{
    // Every wait of the HTTP client on this thread ends once the thread is stopped.
    HTTPSession::setThreadCancelDescriptor(wakeFd());
    // One set of records for every request, as the window kept them.
    HTTPClient client(limits);
    HTTPRequest request;
    // Each reply ends with its connection, so an embedded server that would
    // keep it open closes it and the body's end is never guessed.
    request.headers["Connection"] = "close";
    HTTPResponse response;
    Request item;
    while (next(item)) {
        request.url = item.url;
        request.idleTimeoutMs = item.idleTimeoutMs;
        std::string body;
        const bool ok = client.get(request, response, body);
        if (stopRequested()) {
            break; // cancelled: nobody is left to tell
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            replies.push_back({item.tag, ok, int(response.statusCode),
                               QByteArray(body.data(), int(body.size())), int(response.failure),
                               int(response.unreadable)});
        }
        emit replyReady();
    }
    HTTPSession::setThreadCancelDescriptor(-1);
}
