/*
 * Hashes a byte stream through one xxHash state, with the width choosing the 64-bit or 128-bit
 * call at each step. The constructor resets the state, update() feeds it, and hex() takes a digest
 * that leaves it unchanged, so more bytes may follow.
 */
#include "Xxh3.h"

#include <xxhash.h>

#include <cstdio>
#include <new>

namespace {
constexpr std::size_t DigitsPerByte = 2;
} // namespace

void Xxh3::StateFree::operator()(XXH3_state_s* state) const
{
    XXH3_freeState(state);
}

Xxh3::Xxh3(Width width) : state(XXH3_createState()), width(width)
{
    if (!state) {
        throw std::bad_alloc();
    }
    // A new state holds no usable values until a reset, which must come before any update or
    // digest.
    if (width == Width::Bits64) {
        XXH3_64bits_reset(state.get());
    } else {
        XXH3_128bits_reset(state.get());
    }
}

Xxh3::Xxh3(Xxh3&&) noexcept = default;
Xxh3& Xxh3::operator=(Xxh3&&) noexcept = default;
Xxh3::~Xxh3() = default;

void Xxh3::update(const void* data, std::size_t count)
{
    // With no bytes to add, data is not looked at and may be null.
    if (count == 0) {
        return;
    }
    if (width == Width::Bits64) {
        XXH3_64bits_update(state.get(), data, count);
    } else {
        XXH3_128bits_update(state.get(), data, count);
    }
}

std::string Xxh3::hex() const
{
    // The canonical form is big-endian: its bytes in order are the digits.
    std::string text;
    const auto append = [&text](const unsigned char* bytes, std::size_t count) {
        // The extra byte takes snprintf's terminating zero, which is not appended: 10 becomes
        // "0a".
        char pair[DigitsPerByte + 1];
        for (std::size_t i = 0; i < count; ++i) {
            std::snprintf(pair, sizeof pair, "%02x", unsigned(bytes[i]));
            text.append(pair, DigitsPerByte);
        }
    };
    if (width == Width::Bits64) {
        XXH64_canonical_t canonical;
        XXH64_canonicalFromHash(&canonical, XXH3_64bits_digest(state.get()));
        append(canonical.digest, sizeof canonical.digest);
    } else {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state.get()));
        append(canonical.digest, sizeof canonical.digest);
    }
    return text;
}
