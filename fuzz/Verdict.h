// How the fuzz checkers report a wrong answer: a message and an abort, which
// libFuzzer takes for a crash and keeps the input of.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace verdict {

[[noreturn]] inline void Fail(const char* what, long long got, long long expected) {
    std::fprintf(stderr, "norrith_fuzz: %s: got %lld, expected %lld\n", what, got, expected);
    std::abort();
}

inline void Check(bool ok, const char* what) {
    if (!ok) Fail(what, 0, 1);
}

inline void CheckEqual(long long got, long long expected, const char* what) {
    if (got != expected) Fail(what, got, expected);
}

}  // namespace verdict
