#pragma once
// What the fuzz targets share: a property that must hold for every input. A broken one prints what
// broke and aborts, which ends the fuzzer's run (or the replay test) with that input kept.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                  \
    do {                                                                                                       \
        if (!(condition)) {                                                                                    \
            std::fprintf(stderr, "fuzz property broken at %s:%d: %s\n", __FILE__, __LINE__, #condition);      \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (false)
