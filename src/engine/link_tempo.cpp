/*
 * Ties the show's tempo to a Link session in either direction. The window thread sets an atomic
 * mode; beforeSymptoms() copies it once per cycle along with the session's timeline, and
 * afterSymptoms() and report() work from those copies, so it must run first in each cycle.
 */
#include "engine/link_tempo.h"

#include <cmath>

#include "engine/engine_state.h"
#include "symptoms/tempo_trackers.h"

namespace tarvolin {

const char* LinkModeName(LinkMode mode) {
    switch (mode) {
        case LinkMode::Follow:
            return "follow";
        case LinkMode::Lead:
            return "lead";
        case LinkMode::Off:
            break;
    }
    return "off";
}

bool ParseLinkMode(std::string_view text, LinkMode& mode) {
    for (LinkMode m : {LinkMode::Off, LinkMode::Follow, LinkMode::Lead}) {
        if (text == LinkModeName(m)) {
            mode = m;
            return true;
        }
    }
    return false;
}

void LinkTempo::setMode(LinkMode mode) {
    if (!session_)
        mode = LinkMode::Off;
    const LinkMode before = mode_.exchange(mode, std::memory_order_relaxed);
    // Only crossing Off touches the session; Follow to Lead stays joined. Without a session both
    // sides are Off, so the null pointer is never used.
    if ((before == LinkMode::Off) != (mode == LinkMode::Off))
        session_->setEnabled(mode != LinkMode::Off);
}

void LinkTempo::beforeSymptoms(std::int64_t micros, TempoTrackers& tempo) {
    cycleMode_ = mode();
    if (cycleMode_ == LinkMode::Off) {
        seen_ = LinkTimeline{};
        tempo.manual.releaseSession();
        return;
    }
    seen_ = session_->capture(micros, kQuantum);
    // The negated test also rejects a NaN tempo, before the division below.
    if (cycleMode_ != LinkMode::Follow || seen_.peers <= 0 || !(seen_.tempo > 0.0)) {
        tempo.manual.releaseSession();
        return;
    }
    // The beat's fraction becomes milliseconds: beat 6.25 at 120 BPM gives 0.25 * 60000 / 120 =
    // 125.
    const double sinceBeat = seen_.beat - std::floor(seen_.beat);
    tempo.manual.followSession(seen_.tempo, sinceBeat * 60000.0 / seen_.tempo);
}

void LinkTempo::afterSymptoms(std::int64_t micros, const TempoTrackers& tempo) {
    if (cycleMode_ != LinkMode::Lead || !tempo.bpm3.qualityPassed || tempo.bpm3.tempoBpm <= 0)
        return;
    const double bpm = tempo.bpm3.tempoBpm;
    if (std::abs(bpm - seen_.tempo) < 0.01)
        return;
    // `proposed_` lets the first proposal through at any time. A skipped one isn't queued; later
    // cycles compare afresh.
    if (proposed_ && micros - lastProposal_ < kProposalGapMicros)
        return;
    session_->proposeTempo(bpm, micros);
    proposed_ = true;
    lastProposal_ = micros;
}

void LinkTempo::report(CycleReport& report) const {
    report.linkOn = cycleMode_ != LinkMode::Off;
    report.linkPeers = seen_.peers;
    report.linkTempo = seen_.tempo;
}

}  // namespace tarvolin
