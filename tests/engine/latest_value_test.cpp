// The three-slot hand-over the DMX input, the graph snapshot and the DJ buttons share.
#include "engine/latest_value.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace tarvolin {
namespace {

// Large enough that a torn copy would show.
struct Numbered {
    std::array<std::uint32_t, 1024> fields{};
};

// The writer fills every field of value n with n, as fast as it can. Each take the reader
// reports is a newer whole value, a take without news changes nothing, and the last value
// arrives.
TEST(LatestValueTest, EachTakeIsANewerWholeValueAndNoneIsInventedOrLost) {
    LatestValue<Numbered> latest;
    EXPECT_FALSE(latest.take()) << "nothing published yet";
    EXPECT_EQ(latest.front().fields[0], 0u);

    constexpr std::uint32_t kValues = 20000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::uint32_t n = 1; n <= kValues; ++n) {
            latest.back().fields.fill(n);
            latest.publish();
        }
        done = true;
    });
    std::uint32_t previous = 0;
    int torn = 0, notNewer = 0, changedWithoutNews = 0, taken = 0;
    const auto read = [&] {
        const bool fresh = latest.take();
        const Numbered& value = latest.front();
        const std::uint32_t n = value.fields[0];
        torn += value.fields[511] != n || value.fields[1023] != n;
        if (fresh) {
            ++taken;
            notNewer += n <= previous;
        } else {
            changedWithoutNews += n != previous;
        }
        previous = n;
    };
    while (!done.load())
        read();
    writer.join();
    read();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(notNewer, 0);
    EXPECT_EQ(changedWithoutNews, 0);
    EXPECT_GT(taken, 0);
    EXPECT_EQ(previous, kValues);
    EXPECT_FALSE(latest.take()) << "the newest was taken";
}

}  // namespace
}  // namespace tarvolin
