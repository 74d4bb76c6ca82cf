#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run with a message when a property a fuzz target checks does not hold; libFuzzer
// and the replay both report the input that did it.
#define QUILLOP_FUZZ_CHECK(condition)                                                          \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
