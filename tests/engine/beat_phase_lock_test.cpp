// Leaning the cycle's phase onto the beat: the loop on its own over simulated click trains, the
// onset locator on sample windows, and the whole show on a manual clock driven as the timer drives
// it (the timer itself taking the shifts is engine_timer_test's), kicks arriving through the
// capture in 128-sample periods.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audio/onset_locator.h"
#include "audio/wave_capture.h"
#include "engine/beat_phase_lock.h"
#include "engine/cycle_statistics.h"
#include "engine/show.h"
#include "persistence/settings_file.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/manual_clock.h"
#include "platform/periodic_timer.h"

namespace tarvolin {
namespace {

constexpr std::int64_t kPeriodNs = 20'000'000;
constexpr double kRate = 22050.0;
constexpr std::int64_t kMaxShift = BeatPhaseLock::maxShiftNs(kPeriodNs);

// Kicks every `beatNs` from `firstNs` on, each seen by the first cycle that starts once its
// 128-sample capture period has arrived; the cycles run at the deadlines the loop moves.
struct ClickRun {
    std::vector<double> agesMs;  // each kick's age when first seen
    std::int64_t shortestNs = kPeriodNs, longestNs = kPeriodNs;
};

ClickRun RunClicks(double bpm, std::int64_t firstNs, std::int64_t untilNs, std::int64_t periodNs) {
    const auto beatNs = static_cast<std::int64_t>(std::llround(60e9 / bpm));
    BeatPhaseLock lock;
    ClickRun run;
    run.shortestNs = run.longestNs = periodNs;
    std::int64_t onset = firstNs;
    std::int64_t previous = 0;
    for (std::int64_t t = periodNs; t < untilNs;) {
        const double onsetSample = static_cast<double>(onset) * kRate / 1e9;
        const double arrives = (std::floor(onsetSample / 128) + 1) * 128 / kRate * 1e9;
        BeatPhaseLock::Sighting seen = BeatPhaseLock::Sighting::None;
        std::int64_t age = 0;
        if (arrives <= static_cast<double>(t)) {
            seen = BeatPhaseLock::Sighting::Onset;
            age = t - onset;
            run.agesMs.push_back(static_cast<double>(age) / 1e6);
            onset += beatNs;
        }
        const std::int64_t shift = lock.cycle(seen, age, periodNs);
        previous = t;
        t += periodNs + shift;
        run.shortestNs = std::min(run.shortestNs, t - previous);
        run.longestNs = std::max(run.longestNs, t - previous);
    }
    return run;
}

// 120 BPM keeps its phase against 20 ms cycles; 128 BPM drifts 8.75 ms a beat, 174 BPM 4.8 ms;
// against 30 ms cycles 128 BPM drifts 11.25 ms a beat.
TEST(BeatPhaseLock, ClickTrainsLockWithinAFewBeatsAndThenEveryKickIsSeenOnTime) {
    struct Case {
        double bpm;
        std::int64_t firstNs;
        std::int64_t periodNs = kPeriodNs;
    };
    const Case cases[] = {{120, 3'300'000},
                          {120, 17'900'000},
                          {128, 3'300'000},
                          {128, 11'000'000},
                          {174, 8'100'000},
                          {174, 19'500'000},
                          {128, 4'000'000, 30'000'000}};
    constexpr std::size_t kLockedAfter = 8;
    const double target = static_cast<double>(BeatPhaseLock::kTargetAgeNs) / 1e6;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bpm << " BPM, first kick at " << c.firstNs << ", period " << c.periodNs);
        const ClickRun run = RunClicks(c.bpm, c.firstNs, 30'000'000'000, c.periodNs);
        ASSERT_GT(run.agesMs.size(), 50u);
        // Before the lock a kick waits anything up to a period and a capture period.
        for (std::size_t k = kLockedAfter; k < run.agesMs.size(); ++k)
            ASSERT_NEAR(run.agesMs[k], target, 1.0) << "kick " << k;
        const std::int64_t most = BeatPhaseLock::maxShiftNs(c.periodNs);
        EXPECT_GE(run.shortestNs, c.periodNs - most);
        EXPECT_LE(run.longestNs, c.periodNs + most);
    }
}

// A short beat about half a period off the grid drifts faster than the cycles may follow (162
// BPM: 9.6 ms a beat of 18.5 cycles); over two beats it hardly drifts, so every second kick is
// held on time and the ones between fall half a period off.
TEST(BeatPhaseLock, ADriftTooFastForOneBeatIsHeldOverTwo) {
    const double target = static_cast<double>(BeatPhaseLock::kTargetAgeNs) / 1e6;
    for (double bpm : {162.0, 182.0}) {
        SCOPED_TRACE(testing::Message() << bpm << " BPM");
        const ClickRun run = RunClicks(bpm, 3'300'000, 30'000'000'000, kPeriodNs);
        std::size_t held = 0, kicks = 0;
        for (std::size_t k = 10; k < run.agesMs.size(); ++k, ++kicks)
            held += std::fabs(run.agesMs[k] - target) <= 1.0;
        EXPECT_GE(held, kicks * 45 / 100);
        EXPECT_GE(run.shortestNs, kPeriodNs - kMaxShift);
        EXPECT_LE(run.longestNs, kPeriodNs + kMaxShift);
    }
}

TEST(BeatPhaseLock, WithoutOnsetsTheCyclesReturnToTheirPeriod) {
    BeatPhaseLock lock;
    std::int64_t t = 0;
    // Locked onto 128 BPM: the deadlines move every cycle.
    const auto beatNs = static_cast<std::int64_t>(60e9 / 128);
    std::int64_t onset = 5'000'000;
    std::int64_t lastShift = 0;
    for (int cycle = 0; cycle < 500; ++cycle) {
        t += kPeriodNs + lastShift;
        const bool seen = t - onset >= 6'000'000;
        lastShift =
            lock.cycle(seen ? BeatPhaseLock::Sighting::Onset : BeatPhaseLock::Sighting::None,
                       t - onset, kPeriodNs);
        if (seen)
            onset += beatNs;
    }
    EXPECT_NE(lastShift, 0);
    EXPECT_GT(std::abs(lock.driftNsPerCycle()), 100'000.0);
    // Then silence: within two seconds and a cycle the deadlines keep their period again.
    int moved = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        const std::int64_t shift = lock.cycle(BeatPhaseLock::Sighting::None, 0, kPeriodNs);
        if (cycle >= 100) {
            ASSERT_EQ(shift, 0) << "cycle " << cycle;
        }
        moved += shift != 0;
    }
    EXPECT_GT(moved, 0) << "it let go at once";
    EXPECT_EQ(lock.driftNsPerCycle(), 0.0);
}

TEST(BeatPhaseLock, RandomOnsetsNeverMoveADeadlineMoreThanHalfAMillisecond) {
    BeatPhaseLock lock;
    std::mt19937 random(26);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<std::int64_t> age(0, 40'000'000);
    for (int cycle = 0; cycle < 20'000; ++cycle) {
        const int k = kind(random);
        const auto sighting = k == 0   ? BeatPhaseLock::Sighting::Onset
                              : k == 1 ? BeatPhaseLock::Sighting::Late
                                       : BeatPhaseLock::Sighting::None;
        const std::int64_t shift = lock.cycle(sighting, age(random), kPeriodNs);
        ASSERT_LE(std::abs(shift), kMaxShift) << "cycle " << cycle;
    }
}

TEST(BeatPhaseLock, LateOnsetsMoveTheCyclesEarlier) {
    BeatPhaseLock lock;
    std::int64_t moved = 0;
    for (int beat = 0; beat < 4; ++beat) {
        moved += lock.cycle(BeatPhaseLock::Sighting::Late, 0, kPeriodNs);
        for (int cycle = 0; cycle < 22; ++cycle)
            moved += lock.cycle(BeatPhaseLock::Sighting::None, 0, kPeriodNs);
    }
    EXPECT_LE(moved, -4 * kPeriodNs / 4 + 1);
}

// A kick as the tests' click tracks have it: a 50 Hz sine decaying over 100 ms.
std::vector<std::int16_t> Kick(int samples) {
    std::vector<std::int16_t> k(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const double t = i / kRate;
        k[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
            20000 * std::exp(-t / 0.1) * std::sin(2 * 3.141592653589793 * 50 * t));
    }
    return k;
}

TEST(OnsetLocator, FindsAKickInTheSamplesOnceAndNothingInASteadySound) {
    const std::vector<std::int16_t> kick = Kick(4000);
    for (int at : {70, 100, 200, 333, 450}) {
        SCOPED_TRACE(testing::Message() << "kick at " << at);
        std::vector<std::int16_t> window(512, 0);
        std::copy(kick.begin(), kick.begin() + (512 - at), window.begin() + at);
        OnsetLocator locator;
        locator.look(std::vector<std::int16_t>(512, 0).data(), 10'000, 10.0f);
        const OnsetSighting seen = locator.look(window.data(), 10'441, 200.0f);
        ASSERT_EQ(seen.kind, OnsetSighting::Kind::Inside);
        EXPECT_GE(seen.position, at);
        EXPECT_LE(seen.position, at + 40);
        // The next cycle's samples hold the same kick further back: not a new onset.
        std::vector<std::int16_t> later(512, 0);
        for (int i = 0; i < 512; ++i)
            if (i + 441 - at >= 0)
                later[static_cast<std::size_t>(i)] = kick[static_cast<std::size_t>(i + 441 - at)];
        EXPECT_EQ(locator.look(later.data(), 10'882, 400.0f).kind, OnsetSighting::Kind::None);
    }
    // A steady bass tone rises nowhere, nor does a kick in a cycle whose beat level falls.
    OnsetLocator locator;
    std::vector<std::int16_t> tone(512);
    for (int cycle = 0; cycle < 20; ++cycle) {
        for (int i = 0; i < 512; ++i)
            tone[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
                15000 * std::sin(2 * 3.141592653589793 * 55 * (cycle * 441 + i) / kRate));
        // The first cycle hears it begin before its samples.
        EXPECT_EQ(locator.look(tone.data(), 1000 + cycle * 441, 100.0f + cycle).kind,
                  cycle == 0 ? OnsetSighting::Kind::Before : OnsetSighting::Kind::None)
            << "cycle " << cycle;
    }
    OnsetLocator falling;
    falling.look(std::vector<std::int16_t>(512, 0).data(), 10'000, 300.0f);
    std::vector<std::int16_t> window(512, 0);
    std::copy(kick.begin(), kick.begin() + 312, window.begin() + 200);
    EXPECT_EQ(falling.look(window.data(), 10'441, 200.0f).kind, OnsetSighting::Kind::None);
}

// The assembled show on a manual clock, driven as the cycle's timer drives it: the capture gets
// a 128 BPM click train in 128-sample periods, each at the moment it is complete, and every
// cycle runs at the deadline the previous one asked the timer for.
class LeaningShow : public ::testing::Test {
protected:
    // A program folder of the test's own: the show reads its settings file there.
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    struct Outcome {
        std::vector<double> delaysMs;  // each kick's onset to the first cycle that has its period
        std::vector<std::int64_t> shifts;
    };

    Outcome play(bool lowLatency) {
        // As the Audio Setting window keeps it: the show takes it from there.
        SettingsFile settings;
        settings.setInteger(kSettingsSection, kLowLatencyAnalysis, lowLatency ? 1 : 0);
        EXPECT_TRUE(settings.save(SettingsFile::PathIn(folder.string())));
        ShowDevices devices;
        devices.sound = &sound;
        Show show(clock, folder.string(), devices);
        show.useConfig(ConfigData{});
        show.applyAnalysisConfig();
        show.chooseOutputMode(20.0);
        show.environment().statistics = &statistics;
        EXPECT_EQ(show.capture()->StartRecord(0, 0), 0);

        constexpr int kBeatSamples = 10336;  // 128 BPM
        const std::vector<std::int16_t> kick = Kick(2205);
        std::vector<std::int16_t> track(static_cast<std::size_t>(kRate * 20), 0);
        for (std::size_t at = 0; at + kick.size() < track.size(); at += kBeatSamples)
            std::copy(kick.begin(), kick.end(), track.begin() + static_cast<std::ptrdiff_t>(at));

        Outcome out;
        std::size_t delivered = 0;
        std::size_t nextKick = 0;
        for (std::int64_t deadline = kPeriodNs; deadline < 19'000'000'000;) {
            for (;;) {
                const std::int64_t complete = static_cast<std::int64_t>(
                    std::ceil(static_cast<double>(delivered + 128) * 1e9 / kRate));
                if (complete > deadline)
                    break;
                clock.setNanoseconds(complete);
                sound.deliver(track.data() + delivered, 128);
                delivered += 128;
            }
            clock.setNanoseconds(deadline);
            const std::int64_t shift = show.engine().tick(PeriodicTimer::monotonicNs());
            out.shifts.push_back(shift);
            if (nextKick * kBeatSamples < delivered) {
                out.delaysMs.push_back(
                    (static_cast<double>(deadline) - nextKick * kBeatSamples * 1e9 / kRate) / 1e6);
                ++nextKick;
            }
            deadline += kPeriodNs + shift;
        }
        show.capture()->Stop();
        return out;
    }

    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("leaning-" + std::to_string(getpid()));
    ManualClock clock;
    ScriptedSoundDevices sound{{{"Card", std::vector<std::string>{"Line"}, 0, ""}}};
    CycleStatistics statistics;
};

TEST_F(LeaningShow, LowLatencyMovesTheTimersDeadlinesOntoTheKicksAndSendsEveryFrame) {
    const Outcome out = play(true);
    ASSERT_GT(out.delaysMs.size(), 35u);
    for (std::size_t k = 6; k < out.delaysMs.size(); ++k)
        EXPECT_LE(out.delaysMs[k], 12.0) << "kick " << k;
    EXPECT_GT(
        std::count_if(out.shifts.begin(), out.shifts.end(), [](std::int64_t s) { return s != 0; }),
        static_cast<std::ptrdiff_t>(out.shifts.size() / 2));
    for (std::int64_t s : out.shifts)
        ASSERT_LE(std::abs(s), kMaxShift);
    // Judged against their own moved deadlines, the cycles are on time and all of them send.
    EXPECT_EQ(statistics.unsent.load(), 0u);
    EXPECT_LT(statistics.jitter.maxMs(), 0.05);
    EXPECT_GT(statistics.interval.maxMs() - statistics.interval.minMs(), 0.5);
    EXPECT_GT(statistics.leanedCycles.load(), 0u);
}

TEST_F(LeaningShow, TheBlockAnalysisKeepsTheSteadyPeriod) {
    const Outcome out = play(false);
    for (std::int64_t s : out.shifts)
        ASSERT_EQ(s, 0);
    EXPECT_EQ(statistics.leanedCycles.load(), 0u);
}

}  // namespace
}  // namespace tarvolin
