// The rule every test of the shared test sound server keeps: test.sh says a server runs here
// (TARVOLIN_TEST_PULSE), and the server's client library is not built for ThreadSanitizer, whose
// reports about its own locks would be noise.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvolin::testing {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderThreadSanitizer = true;
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif

inline bool testSoundServerExpected() {
    return std::getenv("TARVOLIN_TEST_PULSE") != nullptr;
}

}  // namespace tarvolin::testing

#define SKIP_WITHOUT_TEST_SOUND_SERVER()                                                          \
    do {                                                                                          \
        if (!::tarvolin::testing::testSoundServerExpected())                                      \
            GTEST_SKIP() << "no test sound server (run through test.sh)";                         \
        if (::tarvolin::testing::kUnderThreadSanitizer)                                           \
            GTEST_SKIP() << "the sound server's client library is not built for ThreadSanitizer"; \
    } while (0)
