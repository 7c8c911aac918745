#include "PartWriter.h"

#include "PartFile.h"

PartWriter::PartWriter(PartFile& part, int destination, const TransferOptions& options)
    : part(part), destination(destination), beforeWrite(options.beforeWrite)
{
    thread = std::thread([this] { run(); });
}

PartWriter::~PartWriter()
{
    join();
}

bool PartWriter::push(const Block& block)
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard,
                 [this] { return queue.size() < QueueBlocks || released || stopping || broken; });
    if (stopping || broken) {
        return false;
    }
    queue.push_back(block);
    changed.notify_all();
    return true;
}

bool PartWriter::drain()
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return (queue.empty() && !writing) || stopping || broken; });
    return !stopping && !broken;
}

void PartWriter::release()
{
    const std::lock_guard<std::mutex> guard(lock);
    released = true;
    changed.notify_all();
}

void PartWriter::stop()
{
    const std::lock_guard<std::mutex> guard(lock);
    stopping = true;
    changed.notify_all();
}

void PartWriter::join()
{
    stop();
    if (thread.joinable()) {
        thread.join();
    }
}

bool PartWriter::failed() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return broken;
}

void PartWriter::run()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return !queue.empty() || stopping; });
        if (stopping) {
            return;
        }
        const Block block = queue.front();
        queue.pop_front();
        writing = true;
        changed.notify_all();
        guard.unlock();
        const int fault = beforeWrite ? beforeWrite(destination, part.length()) : 0;
        const bool written = fault == 0 && part.write(block->data(), qint64(block->size()));
        if (fault != 0) {
            part.failWith(fault);
        }
        guard.lock();
        writing = false;
        if (!written) {
            broken = true;
            queue.clear();
            changed.notify_all();
            return;
        }
        changed.notify_all();
    }
}
