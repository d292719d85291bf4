// Configuration -> "Ableton Link": the show's part in a Link session. "Follow" lets the session's
// tempo and beats (bars of four) drive BPM III through the manual-BPM path while the session has
// peers; "Lead" proposes BPM III's tempo to the session whenever a BPM III-kind symptom trusts
// it. The session's own threads never reach the engine: the cycle takes the session's timeline
// once per cycle.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/link_session.h"

namespace tarvolin {

struct CycleReport;
struct TempoTrackers;

enum class LinkMode : int { Off = 0, Follow = 1, Lead = 2 };

// "off", "follow", "lead": the command line's and the settings file's names.
const char* LinkModeName(LinkMode mode);
// False for any other text.
bool ParseLinkMode(std::string_view text, LinkMode& mode);

class LinkTempo {
public:
    static constexpr double kQuantum = 4.0;
    // A proposal waits this long after the last, so a tempo the detection wavers over does not
    // flood the session.
    static constexpr std::int64_t kProposalGapMicros = 1'000'000;

    // `session` may be null (no Link on this machine): every mode then stays off.
    explicit LinkTempo(LinkSession* session) : session_(session) {}

    // Window thread: joins the session for Follow and Lead, leaves it for Off.
    void setMode(LinkMode mode);
    LinkMode mode() const { return mode_.load(std::memory_order_relaxed); }
    bool available() const { return session_ != nullptr; }

    // Cycle thread, before the symptoms: the session's beat for BPM III at engine time `micros`.
    void beforeSymptoms(std::int64_t micros, TempoTrackers& tempo);
    // Cycle thread, after the symptoms (before their cycle marks are cleared): Lead's proposal.
    void afterSymptoms(std::int64_t micros, const TempoTrackers& tempo);
    // Cycle thread: the peers and tempo the Info Bar shows.
    void report(CycleReport& report) const;

private:
    LinkSession* session_;
    std::atomic<LinkMode> mode_{LinkMode::Off};
    // Cycle thread.
    LinkMode cycleMode_ = LinkMode::Off;
    LinkTimeline seen_;
    std::int64_t lastProposal_ = 0;
    bool proposed_ = false;
};

}  // namespace tarvolin
