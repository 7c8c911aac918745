#pragma once

#include "TransferOptions.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PartFile;

// Writes one destination's part on a thread of its own, from a queue of at
// most QueueBlocks blocks: the receiving thread hands each block to every
// destination's writer and waits only while a queue is full, so that the
// slowest disk sets the pace and memory stays the same whatever the size of
// the file. A writer whose part refuses a block writes nothing more. The
// destructor stops the thread (blocks not yet written stay unwritten) and
// waits for it.
class PartWriter
{
public:
    // Blocks a queue holds at most, and the size of a full block.
    static constexpr std::size_t QueueBlocks = 4;
    static constexpr std::size_t BlockBytes = 512 * 1024;

    using Block = std::shared_ptr<const std::vector<char>>;

    // Writes to part, the destination's of that index; options' write hook
    // comes before each block.
    PartWriter(PartFile& part, int destination, const TransferOptions& options);
    ~PartWriter();
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;

    // Queues block, waiting while the queue is full (unless released);
    // false once the part refused a block or the writer was stopped.
    bool push(const Block& block);
    // From now on push() never waits: a transfer that stops writes what came
    // in and ends; callable from any thread.
    void release();
    // Waits until every block queued is written; false when the part refused
    // one or the writer was stopped first.
    bool drain();
    // Ends the writing after the block in hand and wakes whoever waits for
    // the writer; callable from any thread.
    void stop();
    // Stops and waits for the thread: the part is the caller's again.
    void join();
    // The part refused a block.
    bool failed() const;

private:
    void run();

    PartFile& part;
    const int destination;
    const std::function<int(int, qint64)> beforeWrite;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<Block> queue;
    // A block taken from the queue is being written.
    bool writing = false;
    bool released = false;
    bool stopping = false;
    bool broken = false;
    std::thread thread;
};
