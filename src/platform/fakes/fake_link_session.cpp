/*
 * Keeps a beat line made of a tempo and the time of beat 0, which capture reads and proposeTempo
 * bends.
 */
#include "platform/fakes/fake_link_session.h"

#include <cmath>

namespace tarvolin {

void FakeLinkSession::setPeers(int peers) {
    std::lock_guard lock(mutex_);
    peers_ = peers;
}

void FakeLinkSession::setTimeline(double bpm, std::int64_t beatZeroMicros) {
    std::lock_guard lock(mutex_);
    bpm_ = bpm;
    beatZero_ = beatZeroMicros;
}

bool FakeLinkSession::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

std::vector<FakeLinkSession::Proposal> FakeLinkSession::proposals() const {
    std::lock_guard lock(mutex_);
    return proposals_;
}

int FakeLinkSession::captures() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

void FakeLinkSession::setEnabled(bool on) {
    std::lock_guard lock(mutex_);
    enabled_ = on;
}

// Callers hold mutex_. A minute is 60e6 microseconds: at 120 bpm, 500000 after beat 0 is beat 1,
// and earlier times give negative beats.
double FakeLinkSession::beatAt(std::int64_t micros) const {
    return static_cast<double>(micros - beatZero_) * bpm_ / 60e6;
}

LinkTimeline FakeLinkSession::capture(std::int64_t micros, double quantum) {
    std::lock_guard lock(mutex_);
    ++captures_;
    LinkTimeline t;
    t.peers = enabled_ ? peers_ : 0;
    t.tempo = bpm_;
    t.beat = beatAt(micros);
    t.phase = std::fmod(t.beat, quantum);
    // fmod keeps the sign of the beat: beat -1 in a quantum of 4 gives -1, which becomes 3 here.
    if (t.phase < 0.0)
        t.phase += quantum;
    return t;
}

void FakeLinkSession::proposeTempo(double bpm, std::int64_t micros) {
    std::lock_guard lock(mutex_);
    proposals_.push_back({bpm, micros});
    // Taken before the tempo changes, so that beat 0 can move to keep it: beat 4 at 2000000 with a
    // new tempo of 60 puts beat 0 at -2000000.
    const double beat = beatAt(micros);
    bpm_ = bpm;
    beatZero_ = micros - static_cast<std::int64_t>(beat * 60e6 / bpm);
}

}  // namespace tarvolin
