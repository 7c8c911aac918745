#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct XXH64_state_s;

// XXH64 with seed 0 over a stream of bytes, fed as they come. Copies carry
// the state so far (a resumed transfer continues from a copy of it).
class Xxh64
{
public:
    // The hash's text: 16 lower-case hexadecimal digits.
    static constexpr std::size_t HexDigits = 16;

    Xxh64();
    Xxh64(const Xxh64& other);
    Xxh64& operator=(const Xxh64& other);
    Xxh64(Xxh64&&) noexcept;
    Xxh64& operator=(Xxh64&&) noexcept;
    ~Xxh64();

    void update(const void* data, std::size_t count);
    // Starts again from no bytes.
    void reset();
    // The hash of the bytes so far; more may follow.
    std::uint64_t value() const;
    std::string hex() const;
    std::uint64_t bytes() const { return counted; }

    static std::string hex(std::uint64_t value);
    // The hash of count bytes at once.
    static std::uint64_t of(const void* data, std::size_t count);

private:
    struct StateFree
    {
        void operator()(XXH64_state_s* state) const;
    };
    std::unique_ptr<XXH64_state_s, StateFree> state;
    std::uint64_t counted = 0;
};
