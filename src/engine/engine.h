// The running engine: the periodic timer that calls ProcessingTick, its start, pause and the
// change of output mode.
#pragma once

#include <cstdint>

#include "engine/processing_tick.h"
#include "platform/periodic_timer.h"

namespace tarvolin {

class Engine {
public:
    // `state`, `env` and everything `env` points to must outlive the engine. The cycle reads
    // `env` as it is when it runs: change it only while no cycle runs.
    Engine(EngineState& state, CycleEnvironment& env) : state_(state), env_(env) {
        timer_.setThreadName("cycle");
    }
    ~Engine() { stop(); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The first RUN: clears `paused` and starts the periodic cycle with `periodMs`. Later calls
    // do nothing (RUN then only toggles `paused`). Returns false when the timer could not start.
    // Window thread.
    bool StartEngine();
    // Switches to `mode` (1..4; 30, 20, 30, 30 ms): the running timer takes the new period from
    // its next deadline on, without waiting for a cycle in progress. A mode outside 1..4 is
    // refused (false) and nothing changes. Before StartEngine it only sets mode and period.
    // Window thread.
    bool SetOutputMode(int mode);
    // Stops the periodic cycle and waits for a running cycle to end. Window thread.
    void stop();

    bool started() const { return timer_.running(); }
    bool realTime() const { return timer_.realTime(); }
    // How the cycle's thread is scheduled, and why not in real time. Any thread.
    ThreadScheduling scheduling() const { return timer_.scheduling(); }
    // Asked for real time (RealtimeKit) when the cycle's thread cannot raise itself. Before
    // StartEngine.
    void setRealtimeGrant(RealtimeGrant* grant) { timer_.setRealtimeGrant(grant); }
    EngineState& state() { return state_; }

    // The timer's callback: one cycle, told when it was due (CLOCK_MONOTONIC ns). Returns how far
    // the timer moves its next deadline (leaning onto the beat in low-latency analysis, else 0).
    // Timer thread; tests on a manual clock run the timer's cycles through it.
    std::int64_t tick(std::int64_t dueNs);

private:
    EngineState& state_;
    CycleEnvironment& env_;
    PeriodicTimer timer_;
};

}  // namespace tarvolin
