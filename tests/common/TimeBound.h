#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <thread>

// Runs work on a thread of its own and waits for it at most limit: a call
// that would block (an open of a FIFO, say) makes the test fail instead of
// hang. On time, result holds what work returned; otherwise the thread is
// left to itself, holding its own copies of what work captured.
namespace TimeBound {

template <typename Work, typename Result>
bool run(std::chrono::milliseconds limit, Work work, Result& result)
{
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    std::thread([promise, work]() mutable { promise->set_value(work()); }).detach();
    if (future.wait_for(limit) != std::future_status::ready) {
        return false;
    }
    result = future.get();
    return true;
}

} // namespace TimeBound
