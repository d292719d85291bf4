// What the show tells remote listeners (VJ programs, OSC apps): BPM III's beats, its tempo and
// the analysis levels. The cycle publishes into the feed without waiting or allocating; the OSC
// sender thread reads it and decides, with RemoteSchedule, what to send when. The cycle itself
// never sends.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "engine/sequence_lock.h"
#include "platform/osc_endpoint.h"

namespace tarvolin {

struct AnalysisState;

// The levels, in the order of their addresses.
inline constexpr std::array<const char*, 4> kRemoteLevelAddresses = {
    "/tarvolin/level/bass", "/tarvolin/level/mid", "/tarvolin/level/high",
    "/tarvolin/level/volume"};
inline constexpr const char* kRemoteBeatAddress = "/tarvolin/beat";
inline constexpr const char* kRemoteBpmAddress = "/tarvolin/bpm";

class RemoteFeed {
public:
    struct Reading {
        std::uint32_t cycles = 0;       // cycles published so far
        std::uint32_t beats = 0;        // BPM III beats so far
        float bpm = 0.0f;               // BPM III's tempo, 0 while it has none
        std::array<float, 4> levels{};  // bass, mid, high, volume, 0..1
    };

    // Whether anyone listens: only then does the cycle run BPM III for the feed. Any thread.
    void setActive(bool on) { active_.store(on, std::memory_order_relaxed); }
    bool active() const { return active_.load(std::memory_order_relaxed); }

    // Cycle thread, once per cycle: `beat` is BPM III's beat mark this cycle (255 while a beat
    // lasts, which is several cycles), `bpm` its tempo.
    void publish(std::uint8_t beat, int bpm, const AnalysisState& analysis);

    // Any other thread: the newest cycle's values, all from the same cycle.
    Reading read() const;

private:
    std::atomic<bool> active_{false};
    // The cycle writes the values under it; the reader retries, the cycle never waits.
    SequenceLock sequence_;
    std::atomic<std::uint32_t> cycles_{0};
    std::atomic<std::uint32_t> beats_{0};
    std::atomic<float> bpm_{0.0f};
    std::array<std::atomic<float>, 4> levels_{};
    bool beatOn_ = false;  // cycle thread only
};

// The sender's plan over a feed: every new beat at once, the tempo once a second, the levels at
// most 25 times a second and only after a new cycle. Sending thread.
class RemoteSchedule final : public OscSource {
public:
    static constexpr std::int64_t kBpmEveryMs = 1000;
    static constexpr std::int64_t kLevelsEveryMs = 40;
    // Room for what one collect may give.
    static constexpr std::size_t kMostMessages = 6;

    explicit RemoteSchedule(const RemoteFeed& feed) : feed_(feed) {}

    // Starts afresh: beats published before this are not news, the tempo goes out at once.
    // Before the sending thread starts.
    void restart() { started_ = false; }
    int collect(std::int64_t nowMs, std::span<OscOutgoing> out) override;

private:
    const RemoteFeed& feed_;
    bool started_ = false;
    std::uint32_t beats_ = 0;
    std::uint32_t cycles_ = 0;
    std::int64_t bpmSentAt_ = 0;
    std::int64_t levelsSentAt_ = 0;
};

}  // namespace tarvolin
