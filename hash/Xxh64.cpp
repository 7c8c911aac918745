/*
 * Wraps a streaming xxHash state so data can be hashed block by block or, with of(), in one call.
 * Both ways use the same seed, so the same bytes give the same value however they are split.
 */
#include "Xxh64.h"

#include <xxhash.h>

#include <cstdio>
#include <new>

namespace {

constexpr XXH64_hash_t Seed = 0;

XXH64_state_t* newState()
{
    XXH64_state_t* state = XXH64_createState();
    if (!state)
        throw std::bad_alloc();
    XXH64_reset(state, Seed);
    return state;
}

} // namespace

void Xxh64::StateFree::operator()(XXH64_state_s* state) const
{
    XXH64_freeState(state);
}

Xxh64::Xxh64() : state(newState()) {}

Xxh64::Xxh64(const Xxh64& other) : state(newState()), counted(other.counted)
{
    // Each object has a state of its own, so the copy and the original can go on hashing
    // independently.
    XXH64_copyState(state.get(), other.state.get());
}

Xxh64& Xxh64::operator=(const Xxh64& other)
{
    if (this != &other) {
        XXH64_copyState(state.get(), other.state.get());
        counted = other.counted;
    }
    return *this;
}

Xxh64::Xxh64(Xxh64&&) noexcept = default;
Xxh64& Xxh64::operator=(Xxh64&&) noexcept = default;
Xxh64::~Xxh64() = default;

void Xxh64::update(const void* data, std::size_t count)
{
    if (count == 0)
        return;
    XXH64_update(state.get(), data, count);
    counted += count;
}

void Xxh64::reset()
{
    XXH64_reset(state.get(), Seed);
    counted = 0;
}

std::uint64_t Xxh64::value() const
{
    // The digest leaves the state as it is, so update() may go on afterwards.
    return XXH64_digest(state.get());
}

std::string Xxh64::hex() const
{
    return hex(value());
}

std::string Xxh64::hex(std::uint64_t value)
{
    char text[HexDigits + 1];
    // Leading zeros are kept: 255 gives 00000000000000ff.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return std::string(text, HexDigits);
}

std::uint64_t Xxh64::of(const void* data, std::size_t count)
{
    return XXH64(data, count, Seed);
}
