// The capture object against a scripted card list: block assembly, the newest-block hand-over,
// the card-choice messages and the recovery of a broken device.
#include "audio/wave_capture.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "platform/fakes/recording_user_messages.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/manual_clock.h"

namespace tarvolin {
namespace {

// A capture thread stopped by the scheduler in the middle of a delivery, played by a signal whose
// handler holds the thread until released.
std::atomic<bool> holdCapture{false};
std::atomic<bool> captureHeld{false};

void holdWhileAsked(int) {
    captureHeld.store(true);
    while (holdCapture.load()) {
    }
    captureHeld.store(false);
}

std::vector<std::int16_t> ramp(int from, int count) {
    std::vector<std::int16_t> v(count);
    std::iota(v.begin(), v.end(), static_cast<std::int16_t>(from));
    return v;
}

class WaveCaptureTest : public ::testing::Test {
protected:
    ScriptedSoundDevices devices{{
        {"System default mixer", std::vector<std::string>{"Mic", "Line", "Stereo Mix"}, 1, ""},
        {"USB card", std::nullopt, 0, ""},
        {"Broken card", std::vector<std::string>{"Line"}, 0, "Device or resource busy"},
    }};
    RecordingUserMessages messages;
    WaveCapture capture{devices};
};

TEST_F(WaveCaptureTest, SamplesBeforeRecordingStartsAreIgnored) {
    devices.deliver(ramp(1, 512));  // nothing is open yet: nowhere to go
    AudioBlock block;
    capture.copyCurrentBlock(block);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(capture.blocksCaptured(), 0u);
}

TEST_F(WaveCaptureTest, ChunksOfAnySizeFormConsecutiveBlocksAndTheNewestWins) {
    ASSERT_EQ(capture.StartRecord(0, 2), 0);
    EXPECT_EQ(devices.selections().back(), std::make_pair(0, 2));
    const std::vector<std::int16_t> stream = ramp(0, 3 * 512 + 100);
    // Odd chunk sizes straddle block borders.
    for (std::size_t at = 0; at < stream.size(); at += 77)
        devices.deliver(stream.data() + at,
                        static_cast<int>(std::min<std::size_t>(77, stream.size() - at)));
    EXPECT_EQ(capture.blocksCaptured(), 3u);
    AudioBlock block;
    capture.copyCurrentBlock(block);
    EXPECT_EQ(block[0], 2 * 512);  // the third block, not the incomplete fourth
    EXPECT_EQ(block[511], 3 * 512 - 1);
}

TEST_F(WaveCaptureTest, LowLatencyTakesTheNewestSamplesWhateverBlockTheyBelongTo) {
    ASSERT_EQ(capture.StartRecord(0, 0), 0);
    capture.setLowLatency(true);
    AudioBlock block;
    const std::vector<std::int16_t> stream = ramp(1, 3 * 512 + 100);
    // Capture periods of 128 samples, then one of odd size.
    std::size_t at = 0;
    for (; at + 128 <= 300; at += 128)
        devices.deliver(stream.data() + at, 128);
    capture.copyCurrentBlock(block);
    EXPECT_EQ(block[511], stream[at - 1]);  // the newest sample delivered, last
    EXPECT_EQ(block[512 - at], stream[0]);  // silence before the first
    EXPECT_EQ(block[0], 0);
    devices.deliver(stream.data() + at, static_cast<int>(stream.size() - at));
    capture.copyCurrentBlock(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(block[i], stream[stream.size() - 512 + i]) << i;

    // Back to blocks: the newest complete one.
    capture.setLowLatency(false);
    capture.copyCurrentBlock(block);
    EXPECT_EQ(block[0], stream[2 * 512]);
}

// The low-latency cycle leans on when its newest sample arrived: the stamp is the arrival's, not
// that of a later hand-over which delivered nothing (a start, a broken device's silence).
TEST_F(WaveCaptureTest, LowLatencyDeliveriesCarryTheirArrivalTime) {
    ManualClock clock;
    capture.setClock(&clock);
    capture.setLowLatency(true);
    clock.setNanoseconds(1'000'000);
    ASSERT_EQ(capture.StartRecord(0, 0), 0);
    AudioBlock block;
    SampleDelivery delivery;
    capture.copyCurrentBlock(block, &delivery);
    EXPECT_FALSE(delivery.known);  // nothing arrived yet

    clock.setNanoseconds(7'000'000);
    devices.deliver(ramp(1, 128));
    clock.setNanoseconds(9'000'000);
    devices.deliver(ramp(129, 100));
    clock.advanceMs(3);
    capture.copyCurrentBlock(block, &delivery);
    EXPECT_TRUE(delivery.known);
    EXPECT_EQ(delivery.endIndex, 228);
    EXPECT_EQ(delivery.deliveredAt, 9'000'000);

    capture.setLowLatency(false);
    capture.copyCurrentBlock(block, &delivery);
    EXPECT_FALSE(delivery.known);  // blocks are not leaned on
    capture.setLowLatency(true);

    devices.setFailed(true);
    capture.superviseDevice(20'000);  // the device broke: silence, delivered by nobody
    capture.copyCurrentBlock(block, &delivery);
    EXPECT_EQ(block[511], 0);
    EXPECT_FALSE(delivery.known);
}

TEST_F(WaveCaptureTest, ChoosingACardWithoutInputControlOffersUniversalInput) {
    SoundCardChoice choice = capture.ChooseSoundCard(1);
    EXPECT_TRUE(choice.opened);
    EXPECT_EQ(choice.inputs, std::vector<std::string>{"Universal input"});
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].title, "Sound Analyses");
    EXPECT_EQ(devices.openCard(), 1);
}

TEST_F(WaveCaptureTest, ChoosingACardSelectsItsCurrentInput) {
    SoundCardChoice choice = capture.ChooseSoundCard(0);
    EXPECT_EQ(choice.inputs.size(), 3u);
    EXPECT_EQ(choice.selectedInput, 1);
    EXPECT_TRUE(messages.messages().empty());
}

// The input chosen in the audio settings is where the no-signal watch comes back to after the
// reserve input, not the input the program started with.
TEST_F(WaveCaptureTest, TheChosenInputIsTheMainInputAfterTheReserveOne) {
    ASSERT_EQ(capture.StartRecord(0, 0), 0);
    ASSERT_TRUE(capture.ChooseRecordInput(0, 2));
    InputSelector& watch = capture;
    ASSERT_TRUE(watch.selectRecordInput(1));  // the reserve input
    ASSERT_TRUE(watch.selectMainInput());
    EXPECT_EQ(devices.selections().back(), std::make_pair(0, 2));

    // A card chosen anew brings its current input as the main one.
    ASSERT_TRUE(watch.selectRecordInput(1));
    ASSERT_EQ(capture.ChooseSoundCard(0).selectedInput, 1);
    ASSERT_TRUE(watch.selectRecordInput(2));
    ASSERT_TRUE(watch.selectMainInput());
    EXPECT_EQ(devices.selections().back(), std::make_pair(0, 1));
}

TEST_F(WaveCaptureTest, ACardThatCannotOpenReportsTheSystemTextTwice) {
    std::vector<std::string> reported;
    capture.setErrorReporter([&](const std::string& text) { reported.push_back(text); });
    SoundCardChoice choice = capture.ChooseSoundCard(2);
    EXPECT_FALSE(choice.opened);
    EXPECT_EQ(reported, std::vector<std::string>{"Device or resource busy"});
    const auto shown = messages.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Device or resource busy");
    EXPECT_EQ(shown[0].title, "Failed to open waveform input device.");
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(shown[1].text, "Could not set sound devices.");
    EXPECT_EQ(shown[1].title, "Sound");
}

TEST_F(WaveCaptureTest, ABrokenDeviceIsReportedOnceAndReopenedOncePerSecond) {
    std::vector<std::string> reported;
    capture.setErrorReporter([&](const std::string& text) { reported.push_back(text); });
    ASSERT_EQ(capture.StartRecord(0, 0), 0);
    const int opensAtStart = devices.openCount();
    devices.setFailed(true);
    devices.setOpenError(0, "No such device");
    capture.superviseDevice(10'000);
    capture.superviseDevice(10'500);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(devices.openCount(), opensAtStart);
    capture.superviseDevice(11'000);  // a second later: the first retry, which fails
    capture.superviseDevice(11'400);
    EXPECT_EQ(devices.openCount(), opensAtStart + 1);
    devices.setOpenError(0, "");
    capture.superviseDevice(12'000);  // the device is back
    EXPECT_EQ(devices.openCount(), opensAtStart + 2);
    EXPECT_TRUE(capture.recording());
    capture.superviseDevice(13'000);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(devices.openCount(), opensAtStart + 2);
}

// The cycle reads the block while the capture thread writes it: no torn hand-over (ThreadSanitizer
// checks the synchronisation) and every block read is one the capture thread completed.
TEST_F(WaveCaptureTest, TheCycleReadsWholeBlocksWhileCaptureRuns) {
    ASSERT_EQ(capture.StartRecord(0, 0), 0);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<std::int16_t> block(512);
        for (int b = 1; b <= 2000; ++b) {
            std::fill(block.begin(), block.end(), static_cast<std::int16_t>(b));
            devices.deliver(block);
        }
        done = true;
    });
    int torn = 0;
    AudioBlock seen;
    while (!done) {
        capture.copyCurrentBlock(seen);
        if (seen[0] != seen[511])
            ++torn;
    }
    producer.join();
    EXPECT_EQ(torn, 0);
    capture.copyCurrentBlock(seen);
    EXPECT_EQ(seen[0], 2000);
}

// The cycle runs at real-time priority, the capture thread usually not: under load the capture
// thread can lose the processor anywhere in a delivery, and the cycle must read on regardless.
TEST_F(WaveCaptureTest, TheCycleNeverWaitsForACaptureThreadStoppedMidDelivery) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer defers the signal that stops the capture thread";
#endif
    ASSERT_EQ(capture.StartRecord(0, 0), 0);
    struct sigaction hold {};
    hold.sa_handler = holdWhileAsked;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &hold, &previous), 0);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<std::int16_t> block(512);
        for (int b = 1; !done.load(); ++b) {
            std::fill(block.begin(), block.end(), static_cast<std::int16_t>(b));
            devices.deliver(block);
        }
    });
    int waited = 0;
    for (int stop = 0; stop < 100; ++stop) {
        holdCapture.store(true);
        pthread_kill(producer.native_handle(), SIGUSR1);
        while (!captureHeld.load())
            std::this_thread::yield();
        std::atomic<bool> read{false};
        std::thread cycle([&] {
            AudioBlock block;
            capture.copyCurrentBlock(block);
            read.store(true);
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!read.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        waited += read.load() ? 0 : 1;
        holdCapture.store(false);
        cycle.join();
        while (captureHeld.load())
            std::this_thread::yield();
    }
    done.store(true);
    producer.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(waited, 0) << "of 100 stops of the capture thread";
}

}  // namespace
}  // namespace tarvolin
