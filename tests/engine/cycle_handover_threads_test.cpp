// What the window and the cycle hand each other while both threads run: the cycle always takes
// a whole live scene and chase (scene, chase and flags of one publication), the window a whole
// cycle report, and each ends with the newest.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/engine_state.h"

namespace tarvolin {
namespace {

TEST(LiveHandoverThreads, TheCycleTakesWholeHandOversAndEndsWithTheNewest) {
    constexpr int kPublications = 3000;
    LiveHandover handover;
    std::atomic<bool> done{false};
    std::thread window([&] {
        SceneData scene{};
        ChaseData chase{};
        for (int v = 1; v <= kPublications; ++v) {
            // Values run from 1 to 251 and then start again, so neighbouring publications always
            // differ and a mix of two shows up as unequal bytes.
            const auto value = static_cast<std::uint8_t>(v % 251 + 1);
            scene.fill(value);
            chase.values.fill(value);
            chase.times.fill(static_cast<float>(value));
            // Odd publications play the scene alone, even ones the chase exclusively too.
            handover.publish(true, v % 2 == 0, v % 2 == 0, &scene, &chase);
        }
        // Comes after the last publication and before done is set, so the take after the join must
        // find both flags off.
        handover.stopOutput();
        done.store(true);
    });
    LiveHandover::Inputs live;
    int torn = 0;
    auto check = [&] {
        const std::uint8_t value = live.liveScene[0];
        const bool wholeScene = std::all_of(live.liveScene.begin(), live.liveScene.end(),
                                            [&](std::uint8_t c) { return c == value; });
        const bool wholeChase =
            std::all_of(live.liveChase.values.begin(), live.liveChase.values.end(),
                        [&](std::uint8_t c) { return c == live.liveChase.values[0]; });
        // The window passes the same parity for the chase and exclusive flags, so while the scene
        // is on they must agree; a difference means flags of two publications were mixed. Once
        // output has stopped the scene flag is off and this comparison is skipped.
        if (!wholeScene || !wholeChase || live.liveChase.times[21] != live.liveChase.times[0] ||
            (live.liveSceneOn && live.liveExclusive != live.liveChaseOn))
            ++torn;
    };
    while (!done.load()) {
        handover.take(live);
        check();
    }
    window.join();
    // The loop can end on a take made before the last hand-over, so one more is needed once the
    // thread has finished.
    handover.take(live);
    check();
    EXPECT_EQ(torn, 0);
    EXPECT_FALSE(live.liveSceneOn) << "the window was hidden last";
    EXPECT_FALSE(live.liveChaseOn);
    // 3000 % 251 is 239, so the last value is 240; stopping the output must leave that scene and
    // chase in place.
    const auto last = static_cast<std::uint8_t>(kPublications % 251 + 1);
    EXPECT_EQ(live.liveScene[511], last);
    EXPECT_EQ(live.liveChase.values[0], last);
}

TEST(CyclePublicationThreads, TheWindowReadsWholeReportsAndEndsWithTheNewest) {
    constexpr std::uint64_t kCycles = 3000;
    CyclePublication publication;
    std::atomic<bool> done{false};
    std::thread cycle([&] {
        CycleReport report;
        for (std::uint64_t n = 1; n <= kCycles; ++n) {
            report.cycleNumber = n;
            // Only the low byte of the cycle number is kept: cycle 3000 fills with 184.
            report.sentFrame.fill(static_cast<std::uint8_t>(n));
            report.slotDisplay.fill(static_cast<std::uint8_t>(n));
            publication.publish(report);
        }
        done.store(true);
    });
    int torn = 0;
    std::uint64_t seen = 0;
    auto check = [&](const CycleReport& r) {
        const auto value = static_cast<std::uint8_t>(r.cycleNumber);
        // Both arrays must match the byte worked out from the report's own number, which ties them
        // to one publication. Reading the same report twice is fine, going back to an older one is
        // not.
        if (r.cycleNumber < seen || r.sentFrame[511] != value || r.slotDisplay[53] != value)
            ++torn;
        seen = r.cycleNumber;
    };
    while (!done.load())
        check(publication.read());
    cycle.join();
    check(publication.read());
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(seen, kCycles);
    EXPECT_EQ(publication.read().cycleNumber, kCycles) << "read again: still the newest";
}

}  // namespace
}  // namespace tarvolin
