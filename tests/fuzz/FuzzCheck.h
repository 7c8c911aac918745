#pragma once

#include <cstdio>
#include <cstdlib>

// An invariant of the code under test; a broken one is a finding, which
// libFuzzer keeps as a crashing input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
