#include "engine/engine.h"

namespace tarvolin {

bool Engine::StartEngine() {
    if (timer_.running())
        return true;
    state_.paused.store(false);
    const bool ok = timer_.start(state_.periodMs.load(), [this] { ProcessingTick(state_, env_); });
    state_.timerId = timer_.id();
    return ok;
}

bool Engine::SetOutputMode(int mode) {
    const int period = PeriodForOutputMode(mode);
    if (period == 0)
        return false;
    const bool wasRunning = timer_.running();
    timer_.stop();
    state_.outputMode.store(static_cast<OutputMode>(mode));
    state_.periodMs.store(period);
    if (!wasRunning)
        return true;
    const bool ok = timer_.start(period, [this] { ProcessingTick(state_, env_); });
    state_.timerId = timer_.id();
    return ok;
}

void Engine::stop() {
    timer_.stop();
    state_.timerId = 0;
}

}  // namespace tarvolin
