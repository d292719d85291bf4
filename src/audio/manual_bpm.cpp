#include "audio/manual_bpm.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"

namespace tarvolin {

ManualBpm& ManualBpm::operator=(const ManualBpm& other) {
    if (this == &other)
        return *this;
    exists_.store(other.exists(), std::memory_order_relaxed);
    useManual_.store(other.useManual(), std::memory_order_relaxed);
    manualBpm_.store(other.manualBpm(), std::memory_order_relaxed);
    beatPeriodMs_.store(other.beatPeriodMs(), std::memory_order_relaxed);
    tapStartTick_.store(other.tapStartTick(), std::memory_order_relaxed);
    followsSession_.store(other.followsSession(), std::memory_order_relaxed);
    sessionBpm_.store(other.sessionBpm(), std::memory_order_relaxed);
    sessionMsSinceBeat_.store(other.sessionMsSinceBeat(), std::memory_order_relaxed);
    lastTap_ = other.lastTap_;
    tapIntervals_ = other.tapIntervals_;
    tapCount_ = other.tapCount_;
    averageInterval_ = other.averageInterval_;
    suppressEdit_ = other.suppressEdit_;
    return *this;
}

void ManualBpm::created(EngineClock& clock) {
    tapStartTick_.store(clock.tickMs(), std::memory_order_relaxed);
    lastTap_ = clock.counter();
    exists_.store(true, std::memory_order_relaxed);
}

std::string ManualBpm::formatTempo(double bpm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", bpm);
    return text;
}

double ManualBpm::readTempo(const std::string& text) {
    // A tempo has decimals ("120.5" from "%.1f"), so the text is read as a floating-point number.
    const double value = std::strtod(text.c_str(), nullptr);
    if (value <= 0.0 || value > 60000.0)
        return 130.0;
    return value;
}

std::string ManualBpm::tap(EngineClock& clock) {
    tapStartTick_.store(clock.tickMs(), std::memory_order_relaxed);
    const std::int64_t now = clock.counter();
    const double interval = clock.counterToMs(now - lastTap_);
    lastTap_ = now;
    double period = beatPeriodMs_.load(std::memory_order_relaxed);
    if (interval * 1.3 >= averageInterval_ && averageInterval_ > interval / 1.3 &&
        interval < 4000.0) {
        tapIntervals_[tapCount_] = interval;
        tapCount_ = (tapCount_ + 1) % 4;
        averageInterval_ =
            (tapIntervals_[0] + tapIntervals_[1] + tapIntervals_[2] + tapIntervals_[3]) / 4.0;
        period = averageInterval_;
    } else {
        // A tap far off the running tempo starts a new one.
        averageInterval_ = interval;
        tapIntervals_.fill(interval);
    }
    if (period <= 0.0)
        period = 300.0;
    // The stored tempo is rounded for BPM III's whole-number tempo; the edit shows the tapped
    // tempo itself, so "+" and "-" step from what was tapped.
    beatPeriodMs_.store(period, std::memory_order_relaxed);
    manualBpm_.store(60000.0 / period + 0.5, std::memory_order_relaxed);
    suppressEdit_ = true;
    return formatTempo(60000.0 / period);
}

void ManualBpm::editChanged(const std::string& text) {
    if (suppressEdit_) {
        suppressEdit_ = false;
        return;
    }
    const double value = readTempo(text);
    manualBpm_.store(value, std::memory_order_relaxed);
    beatPeriodMs_.store(60000.0 / value, std::memory_order_relaxed);
}

std::string ManualBpm::step(const std::string& text, double delta) {
    double bpm = readTempo(text) + delta;
    // Stepping below the smallest tempo would give a zero or negative beat period.
    if (bpm <= 0.0)
        bpm = 0.1;
    manualBpm_.store(bpm, std::memory_order_relaxed);
    beatPeriodMs_.store(60000.0 / bpm, std::memory_order_relaxed);
    suppressEdit_ = true;
    return formatTempo(bpm);
}

}  // namespace tarvolin
