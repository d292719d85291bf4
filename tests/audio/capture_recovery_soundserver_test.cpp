// The live input against a sound server of the test's own: choosing another recording input moves
// the running capture to it, and a server that dies and comes back is reported once while the
// analysis hears silence, then recorded from again, in the capture and in `tarvolin-cli run`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "audio/support/private_sound_server.h"
#include "audio/support/test_sound_server.h"
#include "audio/wave_capture.h"
#include "commands.h"
#include "persistence/config_file.h"
#include "platform/adapters/linux_sound_devices.h"
#include "platform/adapters/pulse_sound.h"
#include "platform/clock.h"
#include "platform/fakes/recording_user_messages.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs the Goertzel recurrence over the block, keeping only the last two states, and scales the
// result by 2/N so that a steady sine of amplitude 8000 at `hz` reads about 8000. Rounding can
// push the power slightly below zero, hence the clamp before the square root.
double toneAmplitude(const AudioBlock& block, double hz) {
    const double w = 2.0 * M_PI * hz / kCaptureRate;
    double s1 = 0, s2 = 0;
    for (std::int16_t x : block) {
        const double s = x + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / block.size();
}

// Largest absolute sample, taken in int so that -32768 counts as 32768. It is 0 only when the
// whole block is digital silence.
int peak(const AudioBlock& block) {
    int p = 0;
    for (std::int16_t x : block)
        p = std::max(p, std::abs(static_cast<int>(x)));
    return p;
}

// Position of a source in the server's current list, which the tests pass on as the input number;
// -1 when no source has that name.
int sourceIndex(const std::string& name) {
    const auto sources = pulseSources();
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Waits until the newest block satisfies `ok`, calling `tick` (the supervision) meanwhile.
template <typename Pred, typename Tick>
bool waitFor(WaveCapture& capture, Pred ok, std::chrono::milliseconds limit, Tick tick) {
    const auto end = std::chrono::steady_clock::now() + limit;
    AudioBlock block;
    // The limit is checked only between rounds, so a slow `tick` can overrun it. A predicate that
    // is never true turns the call into a plain wait that keeps supervising.
    while (std::chrono::steady_clock::now() < end) {
        tick();
        capture.copyCurrentBlock(block);
        if (ok(block))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The tones are played at amplitude 8000. As the reading is scaled by the whole block, a tone
// filling only three eighths of it already reads about 3000, so a block caught partly through a
// change can pass.
auto hears(double hz) {
    return [hz](const AudioBlock& b) { return toneAmplitude(b, hz) > 3000.0; };
}

// Gives each test its own server with two sinks, so it can be killed and restarted without
// touching the shared one. A failed assertion in SetUp keeps the test body from running, so the
// bodies can rely on both input numbers being valid.
class OwnSoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_SOUND_SERVER();
        server = std::make_unique<PrivateSoundServer>(std::vector<std::string>{"low", "high"});
        ASSERT_TRUE(server->ok()) << "pulseaudio did not start";
        lowInput = sourceIndex("low.monitor");
        highInput = sourceIndex("high.monitor");
        ASSERT_GE(lowInput, 0);
        ASSERT_GE(highInput, 0);
    }

    std::unique_ptr<PrivateSoundServer> server;
    int lowInput = -1;
    int highInput = -1;
};

// Both tones play throughout, one per sink, so the frequency heard tells which input is being
// recorded.
TEST_F(OwnSoundServer, ChoosingARecordingInputMovesTheRunningCapture) {
    RecordingUserMessages messages;
    TonePlayer low("low", 1000.0, 8000.0);
    TonePlayer high("high", 3000.0, 8000.0);
    LinuxSoundDevices devices;
    WaveCapture capture(devices);
    // No supervision here: the moves between inputs must work without superviseDevice.
    auto idle = [] {};
    ASSERT_EQ(capture.StartRecord(0, lowInput), 0);
    ASSERT_TRUE(waitFor(capture, hears(1000.0), 4000ms, idle));

    // The Audio Setting window's input list.
    ASSERT_TRUE(capture.ChooseRecordInput(0, highInput));
    EXPECT_TRUE(waitFor(capture, hears(3000.0), 3000ms, idle)) << "the capture stayed where it was";
    EXPECT_EQ(devices.currentRecordInput(0), highInput);

    // The no-signal watch's reserve input, and its way back to the chosen one.
    InputSelector& watch = capture;
    // The detour must not replace the user's choice: selectMainInput has to return to `highInput`,
    // set through ChooseRecordInput, not to the input StartRecord began with.
    ASSERT_TRUE(watch.selectRecordInput(lowInput));
    EXPECT_TRUE(waitFor(capture, hears(1000.0), 3000ms, idle));
    ASSERT_TRUE(watch.selectMainInput());
    EXPECT_TRUE(waitFor(capture, hears(3000.0), 3000ms, idle));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(OwnSoundServer, ALostServerIsReportedOnceHeardAsSilenceAndRecordedFromWhenBack) {
    RecordingUserMessages messages;
    TonePlayer tone("low", 1000.0, 8000.0);
    LinuxSoundDevices devices;
    WaveCapture capture(devices);
    std::vector<std::string> failures;
    int recoveries = 0;
    capture.setErrorReporter([&](const std::string& text) { failures.push_back(text); });
    capture.setRecoveryReporter([&] { ++recoveries; });
    // Loss and recovery are driven from this thread, about every 10 ms, by the waiting loop.
    auto supervise = [&] { capture.superviseDevice(realClock().tickMs()); };
    ASSERT_EQ(capture.StartRecord(0, lowInput), 0);
    ASSERT_TRUE(waitFor(capture, hears(1000.0), 4000ms, supervise));

    server->kill();
    // Exactly zero is demanded, so a block left over from the tone cannot pass.
    EXPECT_TRUE(waitFor(
        capture, [](const AudioBlock& b) { return peak(b) == 0; }, 4000ms, supervise))
        << "the analysis kept the last block of a dead input";
    // Retries go on a while without another report.
    waitFor(
        capture, [](const AudioBlock&) { return false; }, 2500ms, supervise);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("sound server"), std::string::npos) << failures[0];
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].title, "Failed to open waveform input device.");
    EXPECT_EQ(messages.messages()[0].text, failures[0]);
    EXPECT_EQ(recoveries, 0);

    ASSERT_TRUE(server->start());
    // Nothing calls StartRecord again; supervision alone has to reopen the input.
    EXPECT_TRUE(waitFor(capture, hears(1000.0), 6000ms, supervise))
        << "the input was not recorded from again";
    EXPECT_EQ(recoveries, 1);
    EXPECT_EQ(failures.size(), 1u);
}

// Splits at every comma without any quoting rules. Row 0 is the header, and a file that cannot be
// opened gives no rows.
std::vector<std::vector<std::string>> readCsv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream cellStream(line);
        std::string cell;
        while (std::getline(cellStream, cell, ','))
            cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The volume the run's analysis saw over a stretch of its cycles (the largest value there).
double loudest(const std::vector<std::vector<std::string>>& rows, int fromMs, int toMs) {
    const auto& head = rows.front();
    const auto volume = std::find(head.begin(), head.end(), "volume") - head.begin();
    const auto t = std::find(head.begin(), head.end(), "t_ms") - head.begin();
    // Stays -1 when no row falls in the half-open range from `fromMs` to `toMs`, so an empty
    // stretch fails the caller's check for a volume above 0.
    double most = -1;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const int at = std::stoi(rows[r][t]);
        if (at >= fromMs && at < toMs)
            most = std::max(most, std::stod(rows[r][volume]));
    }
    return most;
}

double quietest(const std::vector<std::vector<std::string>>& rows, int fromMs, int toMs) {
    const auto& head = rows.front();
    const auto volume = std::find(head.begin(), head.end(), "volume") - head.begin();
    const auto t = std::find(head.begin(), head.end(), "t_ms") - head.begin();
    // An empty stretch returns this huge value, so the check for a quiet volume fails instead of
    // passing for lack of rows.
    double least = 1e9;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const int at = std::stoi(rows[r][t]);
        if (at >= fromMs && at < toMs)
            least = std::min(least, std::stod(rows[r][volume]));
    }
    return least;
}

// The server dies about 2.5 s into a 10 s run and returns at about 5 s. The three windows lie
// inside the phases: 1000 to 2400 ms before the loss, 3800 to 5000 ms during it, and 8500 to 9800
// ms after some 3.5 s for recovery.
TEST_F(OwnSoundServer, TheRunCommandSurvivesTheServerRestarting) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path home = fs::path(::testing::TempDir()) / ("recovery-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    ConfigData config;
    config.statisticsInterval = 10;
    ASSERT_TRUE(WriteConfig(home.string(), config));
    const std::string csv = (home / "analysis.csv").string();

    TonePlayer tone("low", 1000.0, 8000.0);
    ::testing::internal::CaptureStderr();
    // Written by the run thread and read only after join, so it needs no lock.
    int code = -1;
    std::thread run([&] {
        code = cli::commandRun({"--card", "0", "--input", std::to_string(lowInput), "--seconds",
                                "10", "--home", home.string(), "--analysis", csv});
    });
    std::this_thread::sleep_for(2500ms);
    server->kill();
    std::this_thread::sleep_for(2500ms);
    // Checked only after the join: a fatal assertion returns at once, and destroying a thread that
    // is still joinable would end the whole test program.
    const bool restarted = server->start();
    run.join();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(restarted);
    EXPECT_EQ(code, 0);

    EXPECT_EQ(countOf(err, "Failed to open waveform input device."), 1u) << err;
    EXPECT_EQ(countOf(err, WaveCapture::kInputBack), 1u) << err;
    const auto rows = readCsv(csv);
    // Must come before the volume checks, which read the header from the first row.
    ASSERT_GT(rows.size(), 400u);
    const double before = loudest(rows, 1000, 2400);
    ASSERT_GT(before, 0.0);
    EXPECT_LT(quietest(rows, 3800, 5000), before / 4)
        << "the volume froze while the input was lost";
    EXPECT_GT(loudest(rows, 8500, 9800), before / 2) << "the volume never came back";

    std::ifstream logFile(home / "statistic.txt");
    std::stringstream log;
    log << logFile.rdbuf();
    // One outage may leave two such entries in all, however many retries it took; the next check
    // requires the return to be logged exactly once.
    EXPECT_EQ(countOf(log.str(), "OnErrorMessage: "), 2u) << log.str();
    EXPECT_EQ(countOf(log.str(), WaveCapture::kInputBack), 1u) << log.str();
}

}  // namespace
}  // namespace tarvolin
