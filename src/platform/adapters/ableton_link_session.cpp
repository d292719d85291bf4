#include "platform/adapters/ableton_link_session.h"

#include <ableton/Link.hpp>
#include <chrono>
#include <optional>

#include "platform/clock.h"

namespace tarvolin {

struct AbletonLinkSession::Library {
    explicit Library(double tempo) : link(tempo) {}
    ableton::Link link;
    // The cycle's capture of this cycle, which a proposal changes and commits: the session is
    // read once per cycle. Cycle thread only.
    std::optional<ableton::Link::SessionState> captured;
};

AbletonLinkSession::AbletonLinkSession(EngineClock& clock, double startTempo)
    : clock_(clock), startTempo_(startTempo) {}

AbletonLinkSession::~AbletonLinkSession() {
    // The cycle has stopped by now; leaving the session ends Link's threads with it.
    if (owned_)
        owned_->link.enable(false);
}

void AbletonLinkSession::setEnabled(bool on) {
    if (!owned_) {
        if (!on)
            return;
        owned_ = std::make_unique<Library>(startTempo_);
        library_.store(owned_.get(), std::memory_order_release);
    }
    owned_->link.enable(on);
}

namespace {

// The engine's time on Link's clock. Both clocks are read back to back here, so the mapping
// holds even when the two clocks drift apart over a long show (they are different kernel clocks).
std::chrono::microseconds onLinkClock(const ableton::Link& link, EngineClock& clock,
                                      std::int64_t micros) {
    const std::int64_t linkNow = link.clock().micros().count();
    const std::int64_t engineNow = clock.counterMicroseconds();
    return std::chrono::microseconds(micros + (linkNow - engineNow));
}

}  // namespace

LinkTimeline AbletonLinkSession::capture(std::int64_t micros, double quantum) {
    LinkTimeline t;
    Library* library = library_.load(std::memory_order_acquire);
    if (!library) {
        t.tempo = startTempo_;
        return t;
    }
    ableton::Link& link = library->link;
    const auto at = onLinkClock(link, clock_, micros);
    const ableton::Link::SessionState& state =
        library->captured.emplace(link.captureAudioSessionState());
    t.peers = link.isEnabled() ? static_cast<int>(link.numPeers()) : 0;
    t.tempo = state.tempo();
    t.beat = state.beatAtTime(at, quantum);
    t.phase = state.phaseAtTime(at, quantum);
    return t;
}

void AbletonLinkSession::proposeTempo(double bpm, std::int64_t micros) {
    Library* library = library_.load(std::memory_order_acquire);
    if (!library)
        return;
    ableton::Link& link = library->link;
    const auto at = onLinkClock(link, clock_, micros);
    if (!library->captured)
        library->captured.emplace(link.captureAudioSessionState());
    library->captured->setTempo(bpm, at);
    link.commitAudioSessionState(*library->captured);
}

}  // namespace tarvolin
