// Which way the program records from "System default mixer": with a sound server, the server's own
// stream (small, even deliveries), also when the server came up only after the program started;
// ALSA's sound-server device would hand the periods on unevenly, at times two at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "audio/support/private_sound_server.h"
#include "audio/support/test_sound_server.h"
#include "platform/adapters/linux_sound_devices.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

class CountingSink final : public CaptureSink {
public:
    void onSamples(const std::int16_t*, int count) override { samples.fetch_add(count); }
    std::atomic<int> samples{0};
};

TEST(CapturePath, ASoundServerThatStartsLaterIsRecordedFromWithItsOwnStream) {
    SKIP_WITHOUT_TEST_SOUND_SERVER();
    PrivateSoundServer server({"late"});
    ASSERT_TRUE(server.ok()) << "pulseaudio did not start";
    server.kill();
    LinuxSoundDevices devices;
    ASSERT_FALSE(devices.soundServer());
    ASSERT_TRUE(server.start());

    CountingSink sink;
    ASSERT_EQ(devices.openCapture(0, &sink), "");
    EXPECT_TRUE(devices.soundServer());
    // The server's sources are the card's recording inputs, as with a server from the start.
    const auto inputs = devices.recordInputs(0);
    ASSERT_TRUE(inputs.has_value());
    EXPECT_FALSE(inputs->empty());
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (sink.samples.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    devices.closeCapture();
    EXPECT_GT(sink.samples.load(), 0);
}

}  // namespace
}  // namespace tarvolin
