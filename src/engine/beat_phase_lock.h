// Leans the cycle's phase onto the beat in low-latency analysis. The cycle keeps its period (it
// is the DMX frame clock), but each cycle may move its next deadline by at most 2.5 % of it (half
// a millisecond at 20 ms), so that the kicks of the music arrive shortly before a cycle starts
// and are seen within about 10 ms, old enough to pulse on, instead of after a random wait.
//
// A second-order loop on the kicks: every onset the analysis sees tells how old it was at the
// cycle's start; the difference from the wanted age (wrapped into half a period either way, as
// the cycles repeat every period) is corrected over the following cycles. Two onsets in a row
// tell the steady drift of the tempo against the cycle grid (128 BPM moves 8.75 ms per beat
// against 20 ms cycles), which every cycle then pays in advance, so the phase stays put between
// the beats. A drift too fast for the cycles to follow (a short beat about half a period off the
// grid) is followed over two or more beats, and only every second (third, fourth) kick is held.
// Without onsets for two seconds the shifts stop.
//
// Deterministic and free of clocks: render and the live cycle lean the same way. Cycle thread.
#pragma once

#include <cstdint>

#include "audio/onset_locator.h"

namespace tarvolin {

class BeatPhaseLock {
public:
    // What this cycle's analysis saw of a kick.
    enum class Sighting {
        None,
        // A new onset inside the analysed samples, `ageNs` old at the cycle's start.
        Onset,
        // A new onset older than the analysed samples: late, unknown by how much.
        Late,
    };

    // The most a deadline moves per cycle, 2.5 % of the period: intervals stay within
    // 19.5..20.5 ms at 20 ms and 29.25..30.75 ms at 30 ms, far inside the early rule's 3 ms, and
    // the frames keep their rate within as much.
    static constexpr std::int64_t maxShiftNs(std::int64_t periodNs) { return periodNs / 40; }
    // How old an onset should be when a cycle starts. At least one capture period (5.8 ms: it
    // arrives only once its 128-sample period is complete) and a margin for the delivery's
    // jitter; but the lights follow the beat detectors, and a kick must have been in the
    // analysed samples for about 9.5 ms before Beat Detection II pulses on it (50 Hz kicks in
    // render). At 10 ms the cycle that first sees a kick also pulses on it; at 7 ms that cycle
    // would come 3 ms sooner but pulse only a cycle later.
    static constexpr std::int64_t kTargetAgeNs = 10'000'000;
    // Without an onset for this long the loop lets go and the cycle keeps its nominal period.
    static constexpr std::int64_t kQuietNs = 2'000'000'000;

    explicit BeatPhaseLock(std::int64_t targetAgeNs = kTargetAgeNs) : targetNs_(targetAgeNs) {}

    // Once per cycle, with the cycle's nominal period: the shift of the next deadline in ns
    // (positive: later), within maxShiftNs(periodNs) either way.
    std::int64_t cycle(Sighting sighting, std::int64_t ageNs, std::int64_t periodNs);
    // Back to the nominal period, nothing learnt (low latency switched off, a new show).
    void reset();

    // The learnt drift of the phase per cycle in ns (the integrator).
    double driftNsPerCycle() const { return driftNs_; }

private:
    void chooseBeats(double periodNs, double mostNs);
    // How far the onset missed the wanted age, the way round the cycles can correct sooner.
    double phaseError(double ageNs, double periodNs, double mostNs) const;

    std::int64_t targetNs_;
    double driftNs_ = 0;       // the shift per cycle that holds the phase against the tempo
    double correctionNs_ = 0;  // what is left to correct of the last onset's error
    std::int64_t quietNs_ = 0;
    int cyclesSinceOnset_ = 0;
    double movedSinceOnsetNs_ = 0;  // the deadlines' moves since the last onset
    double lastAgeNs_ = 0;          // the last onset's age, when it was known
    bool knownAge_ = false;
    // What a beat does against the grid: how far it moves, and over how many cycles.
    double beatDriftNs_ = 0;
    double beatCycles_ = 1;
    bool beatKnown_ = false;
    int beats_ = 1;    // the phase is held on every beats_-th onset
    int skipped_ = 0;  // onsets still to let pass before the next that is held
};

// The cycle's part of leaning onto the beat: where the kicks are, and the loop. Cycle thread.
struct BeatLean {
    OnsetLocator onsets;
    BeatPhaseLock lock;
    void reset() {
        onsets.reset();
        lock.reset();
    }
};

}  // namespace tarvolin
