// The Link session of Ableton Link on the machine's network. The library and its threads start
// the first time the session is enabled, so a program that never joins one runs none of them.
// The only file that sees Link's headers is ableton_link_session.cpp.
#pragma once

#include <atomic>
#include <memory>

#include "platform/link_session.h"

namespace tarvolin {

class EngineClock;

class AbletonLinkSession final : public LinkSession {
public:
    // `clock` is the engine's: capture() and proposeTempo() take its times and map them onto
    // Link's own clock. `startTempo` is the tempo of a session this program starts alone.
    explicit AbletonLinkSession(EngineClock& clock, double startTempo = 120.0);
    ~AbletonLinkSession() override;
    AbletonLinkSession(const AbletonLinkSession&) = delete;
    AbletonLinkSession& operator=(const AbletonLinkSession&) = delete;

    void setEnabled(bool on) override;
    LinkTimeline capture(std::int64_t micros, double quantum) override;
    void proposeTempo(double bpm, std::int64_t micros) override;

private:
    struct Library;

    EngineClock& clock_;
    double startTempo_;
    std::unique_ptr<Library> owned_;  // window thread
    // What the cycle reads: null until the library was started, then the same until the end.
    std::atomic<Library*> library_{nullptr};
};

}  // namespace tarvolin
