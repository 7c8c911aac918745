#include "CardRequestThread.h"

#include "HTTPClient.h"
#include "HTTPSession.h"

CardRequestThread::CardRequestThread(QObject* parent) : StoppableThread(parent) {}

CardRequestThread::~CardRequestThread()
{
    stopAndWait();
}

void CardRequestThread::get(int tag, const QString& url)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.emplace_back(tag, url.toStdString());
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

bool CardRequestThread::next(std::pair<int, std::string>& request)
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
    HTTPClient client;
    HTTPRequest request;
    HTTPResponse response;
    std::pair<int, std::string> item;
    while (next(item)) {
        request.url = item.second;
        std::string body;
        const bool ok = client.get(request, response, body);
        if (stopRequested()) {
            break; // cancelled: nobody is left to tell
        }
        emit replied(item.first, ok, QByteArray(body.data(), int(body.size())));
    }
    HTTPSession::setThreadCancelDescriptor(-1);
}
