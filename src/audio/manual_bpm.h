// The logic of the Manual BPM window: tapping "Beat / Start", typing a tempo, "+" and "-", and
// "Use manual BPM". BPM III reads the result on the cycle thread while the window thread changes
// it, so the values BPM III reads are atomics.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace tarvolin {

class EngineClock;

class ManualBpm {
public:
    ManualBpm() = default;
    // Copies (of the whole shared detector state, for instance) take the current values.
    ManualBpm(const ManualBpm& other) { *this = other; }
    ManualBpm& operator=(const ManualBpm& other);

    // Window thread: the window was created (BPM III only listens from then on).
    void created(EngineClock& clock);
    // Window thread: "Beat / Start". Returns the text for the "BPM:" edit ("%.1f"); the change
    // that text causes in the edit is not read back.
    std::string tap(EngineClock& clock);
    // Window thread: the edit's text changed.
    void editChanged(const std::string& text);
    // Window thread: "+" (step 0.1) and "-" (step -0.1) on the edit's text; returns the new text.
    std::string step(const std::string& text, double delta);
    // Window thread: "Use manual BPM".
    void setUseManual(bool on) { useManual_.store(on, std::memory_order_relaxed); }

    // Cycle thread, before the symptoms: a Link session being followed gives this cycle's beat
    // (its tempo and the time since its last beat), or no longer does.
    void followSession(double bpm, double msSinceBeat) {
        sessionBpm_.store(bpm, std::memory_order_relaxed);
        sessionMsSinceBeat_.store(msSinceBeat, std::memory_order_relaxed);
        followsSession_.store(true, std::memory_order_relaxed);
    }
    void releaseSession() { followsSession_.store(false, std::memory_order_relaxed); }

    // Any thread.
    bool exists() const { return exists_.load(std::memory_order_relaxed); }
    bool useManual() const { return useManual_.load(std::memory_order_relaxed); }
    double manualBpm() const { return manualBpm_.load(std::memory_order_relaxed); }
    double beatPeriodMs() const { return beatPeriodMs_.load(std::memory_order_relaxed); }
    std::uint32_t tapStartTick() const { return tapStartTick_.load(std::memory_order_relaxed); }
    double averageInterval() const { return averageInterval_; }
    bool followsSession() const { return followsSession_.load(std::memory_order_relaxed); }
    double sessionBpm() const { return sessionBpm_.load(std::memory_order_relaxed); }
    double sessionMsSinceBeat() const {
        return sessionMsSinceBeat_.load(std::memory_order_relaxed);
    }

    // The edit's text as a tempo: not a number, 0 or less, or above 60000 give 130.
    static double readTempo(const std::string& text);
    // A tempo as the "BPM:" edit shows it ("%.1f").
    static std::string formatTempo(double bpm);

private:
    std::atomic<bool> exists_{false};
    std::atomic<bool> useManual_{false};
    std::atomic<double> manualBpm_{60000.0 / 460.0 + 0.5};
    std::atomic<double> beatPeriodMs_{460.0};
    std::atomic<std::uint32_t> tapStartTick_{0};
    std::atomic<bool> followsSession_{false};
    std::atomic<double> sessionBpm_{0.0};
    std::atomic<double> sessionMsSinceBeat_{0.0};
    // Window thread only.
    std::int64_t lastTap_ = 0;  // counter reading
    std::array<double, 4> tapIntervals_{};
    int tapCount_ = 0;
    double averageInterval_ = 460.0;
    bool suppressEdit_ = false;
};

}  // namespace tarvolin
