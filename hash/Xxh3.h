#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct XXH3_state_s;

// XXH3 with seed 0 over a stream of bytes, in its 64-bit form (a manifest's
// "xxh3") or its 128-bit form ("xxh128"). Moves, never copies.
class Xxh3
{
public:
    enum class Width
    {
        Bits64,
        Bits128,
    };

    explicit Xxh3(Width width);
    Xxh3(Xxh3&&) noexcept;
    Xxh3& operator=(Xxh3&&) noexcept;
    Xxh3(const Xxh3&) = delete;
    Xxh3& operator=(const Xxh3&) = delete;
    ~Xxh3();

    void update(const void* data, std::size_t count);
    // The hash of the bytes so far in lower-case hexadecimal, most
    // significant digit first: 16 digits, or 32 for the 128-bit form.
    std::string hex() const;

private:
    struct StateFree
    {
        void operator()(XXH3_state_s* state) const;
    };
    std::unique_ptr<XXH3_state_s, StateFree> state;
    Width width;
};
