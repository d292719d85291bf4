// The latency test's player: one thread of its own plays every sound; callers only signal it.
#include "platform/adapters/linux_sound_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/program_assets.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

template <typename Pred>
bool eventually(Pred done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(LinuxSoundPlayer, PlaysEverySoundOnOneThreadOfItsOwn) {
    LinuxSoundPlayer player;
    const std::thread::id playerThread = player.playerThread();
    ASSERT_TRUE(player.prepare(findProgramAsset("sin2kHz.wav")));
    EXPECT_FALSE(player.prepare("/nonexistent/tone.wav"));

    // Whether or not this machine can play a sound, every request begins on the player thread,
    // which outlives them all.
    std::thread cycle([&] {
        for (std::uint32_t i = 1; i <= 3; ++i) {
            player.playPrepared();
            ASSERT_TRUE(eventually([&] { return player.playsBegun() >= i; }));
            player.stopAll();
            ASSERT_TRUE(eventually([&] { return !player.playing(); }));
        }
        EXPECT_NE(std::this_thread::get_id(), player.playerThread());
    });
    cycle.join();
    EXPECT_EQ(player.playerThread(), playerThread);
    EXPECT_EQ(player.playsBegun(), 3u);
}

}  // namespace
}  // namespace tarvolin
