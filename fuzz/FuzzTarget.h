// LLVMFuzzerTestOneInput and DRAVOK_FUZZ_CHECK: what every fuzz target defines and uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// One input: the bytes a parser of outside data may be given. libFuzzer calls it in the fuzz
// build; the replay driver calls it for every corpus file in the test suite.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// An invariant of the parser under test; a broken one is a finding like a crash.
#define DRAVOK_FUZZ_CHECK(condition)                                                               \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
