#pragma once

#include <chrono>

// A point on the monotonic clock that a wait must not pass. Waits that loop
// (EINTR, a partial send) keep one deadline, so a retry never extends them.
class Deadline
{
public:
    using Clock = std::chrono::steady_clock;

    static Deadline after(int ms) { return Deadline(Clock::now() + std::chrono::milliseconds(ms)); }

    // Milliseconds left, rounded up so that a wait never ends early; 0 once passed.
    int remainingMs() const
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }
    bool passed() const { return Clock::now() >= end; }

private:
    explicit Deadline(Clock::time_point end) : end(end) {}

    Clock::time_point end;
};
