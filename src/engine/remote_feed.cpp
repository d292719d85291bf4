/*
 * Carries beats, tempo and levels from the cycle to the OSC sender as running counts and newest
 * values. publish writes a set under the sequence lock, read copies a whole one, and collect
 * compares its counts with those it remembers to find what is new.
 */
#include "engine/remote_feed.h"

#include <algorithm>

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
    // Only the change from off to on counts: marks 0, 255, 255, 0, 255 make two beats.
    const bool started = on && !beatOn_;
    beatOn_ = on;
    sequence_.write([&] {
        constexpr auto kStore = SequenceLock::kStore;
        // A relaxed load is enough, as only the publishing thread changes the counter.
        cycles_.store(cycles_.load(std::memory_order_relaxed) + 1, kStore);
        if (started)
            beats_.store(beats_.load(std::memory_order_relaxed) + 1, kStore);
        bpm_.store(static_cast<float>(std::max(bpm, 0)), kStore);
        levels_[0].store(unitLevel(analysis.bass), kStore);
        levels_[1].store(unitLevel(analysis.mid), kStore);
        levels_[2].store(unitLevel(analysis.high), kStore);
        levels_[3].store(unitLevel(analysis.volume), kStore);
    });
}

RemoteFeed::Reading RemoteFeed::read() const {
    Reading r;
    // The lambda may run several times, so it only overwrites r and never adds to it.
    sequence_.read([&] {
        constexpr auto kLoad = SequenceLock::kLoad;
        r.cycles = cycles_.load(kLoad);
        r.beats = beats_.load(kLoad);
        r.bpm = bpm_.load(kLoad);
        for (std::size_t i = 0; i < r.levels.size(); ++i)
            r.levels[i] = levels_[i].load(kLoad);
    });
    return r;
}

int RemoteSchedule::collect(std::int64_t nowMs, std::span<OscOutgoing> out) {
    const RemoteFeed::Reading reading = feed_.read();
    // Six slots cover one beat, one tempo and four levels, so the writes below need no bounds
    // check. Leaving here changes no state, so nothing is marked as sent.
    if (out.size() < kMostMessages)
        return 0;
    std::size_t n = 0;
    if (!started_) {
        started_ = true;
        beats_ = reading.beats;
        cycles_ = reading.cycles;
        // Backdating makes the tempo due in this very call; the levels still wait for a new cycle.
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
        // Updated only when levels go out: after a send at 1000 ms, a cycle published at 1010
        // still counts as new at 1040.
        cycles_ = reading.cycles;
        levelsSentAt_ = nowMs;
        for (std::size_t i = 0; i < reading.levels.size(); ++i)
            out[n++] = OscOutgoing{kRemoteLevelAddresses[i], true, reading.levels[i]};
    }
    return static_cast<int>(n);
}

}  // namespace tarvolin
