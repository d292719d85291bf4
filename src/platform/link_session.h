// A tempo session shared with other music programs on the network (Ableton Link): its peers, its
// tempo and where its beats fall. The session library runs threads of its own; the cycle only
// takes a copy of the session's timeline through capture(), which never blocks or allocates.
// Times are the engine clock's, in microseconds (EngineClock::counterMicroseconds), so a show on
// a manual clock runs the same against a fake session.
#pragma once

#include <cstdint>

namespace tarvolin {

// The session as seen at one moment.
struct LinkTimeline {
    int peers = 0;       // other programs in the session
    double tempo = 0.0;  // beats per minute
    double beat = 0.0;   // the session's beat count at the moment, for the quantum asked
    double phase = 0.0;  // the beat within the bar of `quantum` beats, 0 <= phase < quantum
};

class LinkSession {
public:
    virtual ~LinkSession() = default;
    // Window thread: joins (true) or leaves (false) the session on the network. May take a
    // while the first time (the library starts its threads).
    virtual void setEnabled(bool on) = 0;
    // Cycle thread, real-time safe: the session at engine time `micros`, its beats counted in
    // bars of `quantum` beats. A session that is not enabled has no peers and the local tempo.
    virtual LinkTimeline capture(std::int64_t micros, double quantum) = 0;
    // Cycle thread, real-time safe: asks the session to take `bpm` from engine time `micros` on.
    virtual void proposeTempo(double bpm, std::int64_t micros) = 0;
};

}  // namespace tarvolin
