#include "engine/remote_feed.h"

#include <algorithm>
#include <thread>

#include "audio/analysis_state.h"

namespace tarvolin {

namespace {
// The levels as the list's level bars show them (0..255), as the 0..1 OSC faders take.
float unitLevel(float level) {
    return std::clamp(level / 255.0f, 0.0f, 1.0f);
}
}  // namespace

void RemoteFeed::publish(std::uint8_t beat, int bpm, const AnalysisState& analysis) {
    const bool on = beat != 0;
    const bool started = on && !beatOn_;
    beatOn_ = on;
    const std::uint32_t s = sequence_.load(std::memory_order_relaxed);
    sequence_.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    cycles_.store(cycles_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (started)
        beats_.store(beats_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    bpm_.store(static_cast<float>(std::max(bpm, 0)), std::memory_order_relaxed);
    levels_[0].store(unitLevel(analysis.bass), std::memory_order_relaxed);
    levels_[1].store(unitLevel(analysis.mid), std::memory_order_relaxed);
    levels_[2].store(unitLevel(analysis.high), std::memory_order_relaxed);
    levels_[3].store(unitLevel(analysis.volume), std::memory_order_relaxed);
    sequence_.store(s + 2, std::memory_order_release);
}

RemoteFeed::Reading RemoteFeed::read() const {
    Reading r;
    for (;;) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        if (before & 1u) {
            // The cycle is writing; it never waits, so it is done in a moment.
            std::this_thread::yield();
            continue;
        }
        r.cycles = cycles_.load(std::memory_order_relaxed);
        r.beats = beats_.load(std::memory_order_relaxed);
        r.bpm = bpm_.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < r.levels.size(); ++i)
            r.levels[i] = levels_[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before)
            return r;
    }
}

int RemoteSchedule::collect(std::int64_t nowMs, std::span<OscOutgoing> out) {
    const RemoteFeed::Reading reading = feed_.read();
    if (out.size() < kMostMessages)
        return 0;
    std::size_t n = 0;
    if (!started_) {
        started_ = true;
        beats_ = reading.beats;
        cycles_ = reading.cycles;
        bpmSentAt_ = nowMs - kBpmEveryMs;
        levelsSentAt_ = nowMs - kLevelsEveryMs;
    }
    // One message for the beats since the last look: a sender that fell behind tells of the
    // beat, not of a burst of stale ones.
    if (reading.beats != beats_) {
        beats_ = reading.beats;
        out[n++] = OscOutgoing{kRemoteBeatAddress, false, 0.0f};
    }
    if (nowMs - bpmSentAt_ >= kBpmEveryMs) {
        bpmSentAt_ = nowMs;
        out[n++] = OscOutgoing{kRemoteBpmAddress, true, reading.bpm};
    }
    if (reading.cycles != cycles_ && nowMs - levelsSentAt_ >= kLevelsEveryMs) {
        cycles_ = reading.cycles;
        levelsSentAt_ = nowMs;
        for (std::size_t i = 0; i < reading.levels.size(); ++i)
            out[n++] = OscOutgoing{kRemoteLevelAddresses[i], true, reading.levels[i]};
    }
    return static_cast<int>(n);
}

}  // namespace tarvolin
