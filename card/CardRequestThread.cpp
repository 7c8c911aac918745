#include "CardRequestThread.h"

#include "HTTPClient.h"
#include "HTTPSession.h"

#include <fcntl.h>
#include <unistd.h>

CardRequestThread::CardRequestThread(QObject* parent) : QThread(parent)
{
    if (::pipe2(cancelFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        cancelFds[0] = cancelFds[1] = -1;
    }
}

CardRequestThread::~CardRequestThread()
{
    requestInterruption();
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        requests.clear();
    }
    queued.notify_all();
    if (cancelFds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(cancelFds[1], &byte, 1);
    }
    wait();
    (void)runEnded.load(std::memory_order_acquire);
    for (const int fd : cancelFds) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void CardRequestThread::get(int tag, const QString& url, int idleTimeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back({tag, url.toStdString(), idleTimeoutMs});
    }
    queued.notify_one();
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

void CardRequestThread::run()
{
    HTTPSession::setThreadCancelDescriptor(cancelFds[0]);
    // One set of records for every request, as the window kept them.
    HTTPClient client;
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
        if (isInterruptionRequested()) {
            break; // cancelled: nobody is left to tell
        }
        emit replied(item.tag, ok, int(response.statusCode),
                     QByteArray(body.data(), int(body.size())));
    }
    HTTPSession::setThreadCancelDescriptor(-1);
    runEnded.store(true, std::memory_order_release);
}
