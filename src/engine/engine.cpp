#include "engine/engine.h"

#include "platform/clock.h"

namespace tarvolin {

std::int64_t Engine::tick(std::int64_t dueNs) {
    // The timer's deadline on the engine's clock: the clock's counter less how late the timer
    // woke (the same reading for the real clock, whose counter is CLOCK_MONOTONIC too).
    EngineClock& clock = *env_.clock;
    const std::int64_t lateNs = PeriodicTimer::monotonicNs() - dueNs;
    state_.dueFromTimer = clock.counter() - clock.nsToCounter(lateNs);
    ProcessingTick(state_, env_);
    return state_.nextDeadlineShiftNs;
}

bool Engine::StartEngine() {
    if (timer_.running())
        return true;
    state_.paused.store(false);
    const bool ok = timer_.startSteered(state_.periodMs.load(),
                                        [this](std::int64_t dueNs) { return tick(dueNs); });
    state_.timerId = timer_.id();
    return ok;
}

bool Engine::SetOutputMode(int mode) {
    const int period = PeriodForOutputMode(mode);
    if (period == 0)
        return false;
    // The running timer takes the new period in place: stopping it would wait for the cycle,
    // which must never be waited for from the window thread (a cycle may be blocked in a device
    // call right then). The cycle reads mode and period afresh every cycle.
    state_.outputMode.store(static_cast<OutputMode>(mode));
    state_.periodMs.store(period);
    if (timer_.running())
        timer_.setPeriod(period);
    return true;
}

void Engine::stop() {
    timer_.stop();
    state_.timerId = 0;
}

}  // namespace tarvolin
