/*
 * Turns the cycle's volume, beat and bass levels into beat outputs and tempo estimates by three
 * independent methods. Each run function returns while its state's done flag is set and sets that
 * flag on finishing, so the flags must be cleared between cycles. The first method adapts a
 * threshold and an expected interval from hit to hit. The second shifts a pulse into a history,
 * has ScoreStarts rate regular spacings in it, and derives beat, quality and tempo from the best
 * one. The third samples bass against the clock, scores periodicities, and lets a manual or
 * session tempo replace its outputs last.
 */
#include "symptoms/tempo_trackers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/analysis_state.h"
#include "platform/clock.h"
#include "symptoms/beat_detectors.h"
#include "symptoms/evaluation_context.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin {

namespace {

// An early, very strong hit restarts the interval at 9 cycles.
void earlyStrongHit(BpmExpState& s, float x, bool& hit) {
    // A hit rejected as too early has already pulled the threshold a quarter of the way up to x,
    // so x must exceed three times the earlier threshold to pass here. With threshold 100 and x
    // 320, the caller raises it to 155, and 320 > 310 restarts the interval.
    if (x > 2.0f * s.threshold) {
        s.threshold = (3.0f * x + s.threshold) / 4.0f;
        s.interval = 9.0f;
        s.count = 0.0f;
        s.confidence = 5.0f * s.confidence / 6.0f;
        hit = true;
    }
}

}  // namespace

void RunBpmExp(BpmExpState& s, const AnalysisState& analysis) {
    if (s.done)
        return;
    const float x = analysis.volume + analysis.beat;
    bool hit = false;

    s.count += 1.0f;
    s.interval = std::min(s.interval, 68.0f);

    // Both values are whole numbers held in floats, so exact comparison works. The discount eases
    // acceptance on the expected cycle and the one after it: with threshold 120 a hit needs more
    // than 100, or more than 96 or 90 once locked and past 16 or 19 cycles.
    const bool atInterval = s.count == s.interval || s.count == s.interval + 1.0f;
    float discount = 0.0f;
    if (atInterval)
        discount = s.threshold / 6.0f;
    if (s.locked && s.count > 16.0f && atInterval)
        discount = s.threshold / 5.0f;
    if (s.locked && s.count > 19.0f && atInterval)
        discount = s.threshold / 4.0f;

    bool accepted = false;
    if (x > s.threshold - discount) {
        // Half an interval and six cycles must have passed, so an echo of the last hit cannot
        // count as the next. A rejected hit still moves the threshold a quarter of the way to its
        // level.
        if (s.count > s.interval / 2.0f && s.count > 6.0f) {
            s.hitAverage = (4.0f * s.hitAverage + x) / 5.0f;
            s.threshold = (s.threshold + 4.0f * s.hitAverage) / 5.0f;
            if (s.bonus > 5.0f)
                s.threshold += s.bonus;
            hit = true;
            // With whole counts this means at most two cycles off the previous interval. Only such
            // a repeat locks, saves the threshold for a later restart and updates the tempo, which
            // still uses the old interval because the new count is stored further down.
            if (s.count > s.interval - 3.0f && s.count < s.interval + 3.0f) {
                s.savedThreshold = s.threshold;
                s.locked = true;
                s.searching = false;
                s.confidence = (15.0f * s.confidence + 30.0f) / 16.0f;
                if (s.interval > 0.0f)
                    s.tempo = 2000.0f / s.interval;
            } else {
                s.locked = false;
            }
            s.interval = s.count;
            s.count = 0.0f;
            accepted = true;
        } else {
            s.threshold = (3.0f * s.threshold + x) / 4.0f;
        }
    }
    if (!accepted) {
        // Before the interval has run out only a very strong hit matters. After it, the first miss
        // is bridged with an assumed beat, and while searching no more beats are assumed until a
        // lock clears the flag.
        if (s.count <= s.interval) {
            earlyStrongHit(s, x, hit);
        } else if (s.searching) {
            s.confidence = (50.0f * s.confidence + 3.0f) / 51.0f;
            earlyStrongHit(s, x, hit);
        } else {
            // Overdue: assume the beat and search again from the last locked threshold.
            s.searching = true;
            s.count = 0.0f;
            s.threshold = s.savedThreshold;
            s.confidence = (15.0f * s.confidence + 9.0f) / 16.0f;
            hit = true;
        }
    }

    // In the later part of the interval the threshold drifts towards the long-term volume, so a
    // quieter passage can trigger again. Unlocked it closes 1/21 of the distance per cycle; locked
    // at interval 40 it closes 1/45.
    if (!s.locked) {
        if (s.count > s.interval / 2.0f) {
            s.threshold = (20.0f * s.threshold + analysis.volumeLongAvg) / 21.0f;
        }
    } else if (s.count > s.interval / 1.8f) {
        s.threshold =
            (analysis.volumeLongAvg + (s.interval + 4.0f) * s.threshold) / (s.interval + 5.0f);
    }

    // The bonus fades very slowly: 30 needs about 1,800 cycles to fall to 5, below which accepted
    // hits no longer add it to the threshold.
    if (s.interval >= 12.0f) {
        s.bonus = 1000.0f * s.bonus / 1001.0f;
    } else {
        // Intervals this short are no tempo: raise the threshold and search again.
        if (hit)
            s.bonus += 30.0f;
        // Cancelling the hit after counting it keeps the output at 0. This also covers an early
        // strong hit, whose interval of 9 always lands here.
        hit = false;
        s.locked = false;
        s.searching = true;
        s.confidence = 15.0f * s.confidence / 16.0f;
    }
    s.result = hit && s.confidence > 0.0f ? 255.0f : 0.0f;
    s.done = true;
}

void ScoreStarts(const std::array<std::uint8_t, Bpm2State::kHistory>& h, StartScores& out) {
    constexpr int kLast = Bpm2State::kHistory - 2;  // positions below 499 are scored
    int starts[kBpm2Starts];
    int count = 0;
    for (int t = 0; t < kBpm2Starts; ++t) {
        // No real score gets this low: the worst case, start 0 at lag 10 with nothing but gaps, is
        // -49.
        out.score[t] = -100;
        out.lag[t] = 0;
        if (h[t] == 255)
            starts[count++] = t;
    }
    if (count == 0)
        return;
    // The score of a lag is (pulses) - (gaps) = 2 x pulses - positions. With few pulsing starts
    // the positions are walked for each start; with many, the pulses every L positions are
    // counted once per lag for all starts together. Both give the same scores.
    if (count <= 4) {
        for (int i = 0; i < count; ++i) {
            const int t = starts[i];
            for (int lag = kBpm2FirstLag; lag <= kBpm2LastLag; ++lag) {
                int pulses = 0, positions = 0;
                for (int p = t + lag; p <= kLast; p += lag) {
                    pulses += h[p] == 255;
                    ++positions;
                }
                const int score = 2 * pulses - positions;
                // The first lag always replaces the placeholder, and the strict comparison then
                // keeps the shortest lag on ties. Pulses every 12 entries from start 0 score 41 at
                // lag 12 but only 20 at lag 24, so multiples of the true spacing lose.
                if (lag == kBpm2FirstLag || score > out.score[t]) {
                    out.score[t] = score;
                    out.lag[t] = lag;
                }
            }
        }
        return;
    }
    // stride[p] = pulses at p, p + L, p + 2L, ... up to the last scored position. It is built one
    // block of L positions at a time from the top, each block from the one above it, so the
    // inner loop has no dependency and vectorises. Zeros above the last position end the chains.
    std::array<std::int16_t, Bpm2State::kHistory + kBpm2LastLag> stride{};
    std::array<std::int16_t, Bpm2State::kHistory> pulse{};
    for (int p = 0; p <= kLast; ++p)
        pulse[p] = h[p] == 255;
    // Positions start + L, start + 2L, ... up to the last one, for every start and lag.
    static const auto positionsOf = [] {
        std::array<std::array<std::int16_t, kBpm2LastLag + 1>, kBpm2Starts> table{};
        for (int t = 0; t < kBpm2Starts; ++t) {
            for (int lag = kBpm2FirstLag; lag <= kBpm2LastLag; ++lag)
                table[t][lag] = static_cast<std::int16_t>((kLast - t) / lag);
        }
        return table;
    }();
    for (int lag = kBpm2FirstLag; lag <= kBpm2LastLag; ++lag) {
        // The array needs no clearing between lags, because each block reads only the block above,
        // already rewritten for this lag, or entries past the last position, which are never
        // written. The highest read is 498 + 49 = 547, inside the 549 entries.
        for (int hi = kLast; hi >= kBpm2FirstLag; hi -= lag) {
            const int lo = std::max(hi - lag + 1, kBpm2FirstLag);
            // A block is at most one lag long and its source starts one lag higher, so the two
            // ranges never overlap, as __restrict requires.
            std::int16_t* __restrict dst = stride.data() + lo;
            const std::int16_t* __restrict above = stride.data() + lo + lag;
            const std::int16_t* __restrict here = pulse.data() + lo;
            const int n = hi - lo + 1;
            for (int j = 0; j < n; ++j)
                dst[j] = static_cast<std::int16_t>(here[j] + above[j]);
        }
        for (int i = 0; i < count; ++i) {
            const int t = starts[i];
            const int score = 2 * stride[t + lag] - positionsOf[t][lag];
            if (lag == kBpm2FirstLag || score > out.score[t]) {
                out.score[t] = score;
                out.lag[t] = lag;
            }
        }
    }
}

void RunBpm2(Bpm2State& s, SymptomSlot& slot, EvaluationContext& context) {
    if (s.done)
        return;
    constexpr int n = Bpm2State::kHistory;
    auto& h = s.pulseHistory;
    // After the shift each entry's index is its age order again, and the last place is free for
    // this cycle's pulse. The first caller in a cycle supplies the slot for the detection and
    // receives the pulse in W8.
    std::copy(h.begin() + 1, h.end(), h.begin());
    const float pulse = EvaluateBeatDetection2(slot, context);
    h[n - 1] = static_cast<std::uint8_t>(pulse);
    slot.params[kW8] = static_cast<float>(h[n - 1]);

    StartScores scores;
    ScoreStarts(h, scores);
    int bestScore = scores.score[0], bestStart = 0;
    for (int t = 1; t < kBpm2Starts; ++t) {
        // Ties keep the oldest start. Without any pulse the best start stays 0 with lag 0, which
        // the code below must test before dividing by it.
        if (scores.score[t] > bestScore) {
            bestScore = scores.score[t];
            bestStart = t;
        }
    }
    const int bestStartLag = scores.lag[bestStart];
    s.bestScore = bestScore;
    s.bestLag = bestStartLag;

    bool recentPulse = false;
    for (int p = 450; p < n; ++p) {
        if (h[p] == 255) {
            recentPulse = true;
            break;
        }
    }
    // The newest entry is 499, so the offset 508 opens the beat nine cycles ahead of the next
    // expected pulse and closes it after eight. Start 2 with lag 25 gives 506 % 25 = 6, a beat,
    // with the next pulse expected at 502.
    s.beat =
        bestStartLag > 0 && (508 - bestStart) % bestStartLag < 8 && recentPulse ? 255.0f : 0.0f;

    float q = s.quality;
    // The counter stands still during a beat, so this runs only on a beat's first cycle and
    // measures the silence before it. A silence within two cycles of the last pulls quality
    // towards 120; otherwise a sixth is lost.
    if (s.beat == 255.0f && s.cyclesSinceBeat > 1) {
        q = std::abs(s.cyclesSinceBeat - s.lastInterval) < 3 ? (10.0f * q + 120.0f) / 11.0f
                                                             : 5.0f * q / 6.0f;
        s.lastInterval = s.cyclesSinceBeat;
        s.cyclesSinceBeat = 0;
    }
    if (s.beat == 0.0f)
        s.cyclesSinceBeat += 1;
    if (s.cyclesSinceBeat > 2 * s.lastInterval)
        q = 20.0f * q / 21.0f;
    s.quality = q;

    // Refreshed every tenth cycle only. Lag 25 at a 20 ms period gives 60000 / 500 = 120.
    if (context.analysis->cycleCount % 10 == 5) {
        s.tempo = bestStartLag > 0 ? 60000.0f / static_cast<float>(bestStartLag * context.periodMs)
                                   : -1.0f;
    }
    s.done = true;
}

void RunBpm3(TempoTracker& tr, const ManualBpm& manual, const AnalysisState& analysis,
             EngineClock& clock, int periodMs) {
    if (tr.done)
        return;
    const std::int64_t now = clock.counter();
    if (!tr.started) {
        tr.clockOrigin = now;
        tr.virtualClock = 0.0;
        tr.started = true;
    }
    if (tr.stableCount == -123) {
        for (auto& row : tr.corr)
            row.fill(0.0f);
        tr.stableCount = 0;
    }

    // One sample per period of real time: late samples are repeated, early ones skipped.
    const auto u = static_cast<std::uint8_t>(std::min(analysis.bass / 2.0f, 255.0f));
    auto write = [&tr, u] {
        tr.levelHistory[tr.historyIndex] = u;
        tr.historyIndex = (tr.historyIndex + 1) % TempoTracker::kHistory;
    };
    const double elapsed = clock.counterToMs(now - tr.clockOrigin);
    tr.virtualClock += periodMs;
    double late = elapsed - tr.virtualClock;
    // After a stall of over a second the clock jumps ahead and a single sample is stored, rather
    // than filling the history with copies of one level.
    if (late > 1000.0) {
        tr.virtualClock = elapsed;
        late = 0.0;
    }
    if (late > periodMs / 2 + 1) {
        write();
        tr.virtualClock += periodMs;
        // The lateness stays fixed while k counts the periods covered. At a 20 ms period, 45 ms
        // late stores two samples here and one below, moving the clock three periods in total.
        for (int k = 2; late / periodMs > k; ++k) {
            write();
            tr.virtualClock += periodMs;
        }
    }
    if (late >= -1 - periodMs / 2) {
        write();
    } else {
        // Takes back this run's advance, since no sample was stored for it.
        tr.virtualClock -= periodMs;
    }

    // A row's index is its age in cycles. Copying from the bottom up moves each row before it is
    // overwritten, and the decay leaves the oldest at about 85% of its first value, so newer
    // alignments win between equals.
    for (int r = TempoTracker::kRows - 1; r >= 1; --r) {
        for (int c = 0; c < TempoTracker::kLags; ++c)
            tr.corr[r][c] = tr.corr[r - 1][c] * 0.998f;
    }
    tr.corr[0].fill(0.0f);

    constexpr int n = TempoTracker::kHistory;
    const int newest = (tr.historyIndex + n - 1) % n;
    if (tr.levelHistory[newest] != 0) {
        for (int lag = TempoTracker::kFirstLag; lag < TempoTracker::kFirstLag + TempoTracker::kLags;
             ++lag) {
            // Adds the samples one lag apart back from the newest, weighted from 3.5 for the
            // newest down to about 1. Dividing by n / lag stops short lags from winning just by
            // having more samples.
            float sum = 0.0f;
            for (int age = 0; age < n; age += lag) {
                const std::uint8_t sample = tr.levelHistory[(newest - age + n) % n];
                if (sample != 0)
                    sum += sample * (1.0f + static_cast<float>(n - age) / 200.0f);
            }
            tr.corr[0][lag - TempoTracker::kFirstLag] = sum / static_cast<float>(n / lag);
        }
    }

    float best = -10000.0f;
    for (int r = 0; r < TempoTracker::kRows; ++r) {
        for (int c = 0; c < TempoTracker::kLags; ++c) {
            if (tr.corr[r][c] > best) {
                best = tr.corr[r][c];
                tr.bestRow = r;
                tr.bestLag = c + TempoTracker::kFirstLag;
            }
        }
    }
    tr.bestValue = best;

    tr.bpm3Beat = 0;
    if (tr.bestValue > 0.0f) {
        static constexpr float kMarkers[4] = {0.0f, 50.0f, 100.0f, 150.0f};
        for (int m = 3; m >= 0; --m) {
            // The best row tells how long ago the strongest alignment occurred, so a beat is due
            // when that age is close to a whole number of lags. Lag 25 and row 48 give 48 - 50 =
            // -2, a beat with marker 100. Lags of 15 or more keep the windows apart, so at most
            // one matches.
            const int offset = tr.bestRow - m * tr.bestLag;
            if (offset >= -3 && offset <= 2) {
                tr.bpm3Beat = 255;
                tr.diagnostics[1] = kMarkers[m];
            }
        }
    }

    tr.cyclesSinceLock += 1;
    if (tr.bpm3Beat == 0) {
        tr.beatGap += 1;
    } else {
        const int previous = tr.timeBetweenBeats;
        // Only the first cycle of a beat has a gap to store. On its later cycles the spacing
        // equals the previous one, so they too can raise the quality.
        if (tr.beatGap != 0)
            tr.timeBetweenBeats = tr.beatGap;
        if (std::abs(tr.bestLag - tr.previousLag) > 1) {
            tr.unstable = true;
            tr.cyclesSinceLock = 0;
            if (tr.stableCount > 20) {
                tr.savedRow = tr.previousRow;
                tr.savedLag = tr.previousLag;
                tr.stableCount = 0;
            }
        } else {
            tr.stableCount = std::max(tr.stableCount, 0) + 1;
            // A lag steady for more than ten cycles ends the unstable state. The beat spacing
            // is still judged below, or a steady tempo could never raise its quality.
            if (tr.cyclesSinceLock > 10)
                tr.unstable = false;
        }
        tr.beatGap = 0;
        if (tr.timeBetweenBeats > previous + 2) {
            tr.quality -= tr.unstable ? 60.0f : 30.0f;
            tr.cyclesSinceLock = 0;
            tr.unstable = true;
        } else if (tr.timeBetweenBeats < previous - 2) {
            tr.quality -= 15.0f;
            tr.cyclesSinceLock = 0;
            tr.unstable = true;
        } else if (!tr.unstable && analysis.bass > 20.0f) {
            tr.quality = (400.0f * tr.quality + 255.0f) / 401.0f;
        }
    }
    tr.quality = std::max(tr.quality, 0.0f);
    if (tr.beatGap > 160)
        tr.quality = 0.0f;

    tr.tempoBpm = 60000 / (tr.bestLag * periodMs);

    // This override comes after the tracker's own bookkeeping, so gaps and lags keep following the
    // audio. The quality of 255 remains as the starting value when the override ends.
    if (manual.exists() && manual.useManual()) {
        tr.quality = 255.0f;
        std::uint32_t t = clock.tickMs() - manual.tapStartTick();
        if (t > 20)
            t -= 20;
        // The minimum of 1 prevents a modulo by zero. With a 500 ms period, t = 1050 lies 50 ms
        // into a beat and gives 255.
        const auto period = static_cast<std::uint32_t>(std::max(manual.beatPeriodMs(), 1.0));
        tr.bpm3Beat = t % period < 92 ? 255 : 0;
        tr.tempoBpm = static_cast<int>(manual.manualBpm());
    } else if (manual.followsSession()) {
        // A Link session's beats, as wide as a tapped one's; the cycle after the session's beat
        // is the first to see it.
        tr.quality = 255.0f;
        tr.bpm3Beat = manual.sessionMsSinceBeat() < 92.0 ? 255 : 0;
        tr.tempoBpm = static_cast<int>(std::lround(manual.sessionBpm()));
    }

    tr.diagnostics[0] = 3.0f * static_cast<float>(tr.bestRow);
    tr.diagnostics[2] = 2.0f * static_cast<float>(tr.bestLag);
    tr.diagnostics[3] = tr.quality;
    // Stored last, because the lag comparison above needs the values of the cycle before.
    tr.previousRow = tr.bestRow;
    tr.previousLag = tr.bestLag;
    tr.done = true;
}

}  // namespace tarvolin
