// A Link session in memory for tests: the test sets the peers and a timeline (a tempo and the
// engine time of beat 0), and reads back the tempos the program proposed. Its timeline follows
// the times the cycle asks for, so it keeps step with a manual clock. Every method takes a short
// lock: the test thread and the cycle may both use it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/link_session.h"

namespace tarvolin {

class FakeLinkSession final : public LinkSession {
public:
    struct Proposal {
        double bpm;
        std::int64_t micros;
    };

    // The session's peers and its timeline: `bpm`, beat 0 at engine time `beatZeroMicros`.
    void setPeers(int peers);
    void setTimeline(double bpm, std::int64_t beatZeroMicros);

    bool enabled() const;
    std::vector<Proposal> proposals() const;
    int captures() const;

    void setEnabled(bool on) override;
    LinkTimeline capture(std::int64_t micros, double quantum) override;
    // A proposal is taken as the session's tempo from then on, keeping the beat at that moment,
    // as a session without other peers does.
    void proposeTempo(double bpm, std::int64_t micros) override;

private:
    double beatAt(std::int64_t micros) const;

    mutable std::mutex mutex_;
    bool enabled_ = false;
    int peers_ = 0;
    double bpm_ = 120.0;
    std::int64_t beatZero_ = 0;
    int captures_ = 0;
    std::vector<Proposal> proposals_;
};

}  // namespace tarvolin
