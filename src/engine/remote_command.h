// What a remote control (an OSC app on a tablet, a DJ program) asks of the show: the commands of
// the main window's buttons, the DJ buttons, the Manual BPM window and the symptom list's row
// buttons, as typed values. The OSC receiving thread makes them; the program's main (window)
// thread carries them out through the same paths its own buttons and keys take.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/osc_endpoint.h"

namespace tarvolin {

enum class RemoteAction : std::uint8_t {
    Run,           // RUN: the cycle plays
    Stop,          // Stop: the cycle pauses
    Blackout,      // `on`: "Blackout" pressed, else "DMX ON"
    Hold,          // `on`: "Fixed DMX" holds the frame, else "Run DMX"
    DjButton,      // `index` 0..23; `toggle`, else switched to `on`
    Tap,           // "Beat / Start"
    Bpm,           // the tempo BPM III follows; `bpm` 0 hands BPM III back to its detection
    SymptomMute,   // `index`: the symptom list row 0..53; `on` rings its button, else clears it
    SymptomForce,  // `index`: the row; `on` crosses its button, else clears it
};

struct RemoteCommand {
    RemoteAction action = RemoteAction::Run;
    int index = 0;
    bool on = false;
    bool toggle = false;
    float bpm = 0.0f;

    bool operator==(const RemoteCommand&) const = default;
};

enum class OscParse : std::uint8_t {
    Command,         // `command` is what the message asks for
    Released,        // a push button let go (a 0 after run, stop or tap): nothing to do
    UnknownAddress,  // not one of ours
    WrongArguments,  // ours, with arguments of the wrong type or number
    OutOfRange,      // ours, with a button, symptom or tempo outside its range
};

struct OscParseResult {
    OscParse status = OscParse::UnknownAddress;
    RemoteCommand command;
};

// The address space, under "/tarvolin":
//   /run, /stop, /tap                    no argument, or one switch value (0: released)
//   /blackout x, /hold x                 a switch value
//   /dj/N [x]                            N 1..24; no argument toggles, a switch value sets
//   /bpm t                               t 0 (detection again) or above 0 up to kMaxRemoteBpm
//   /symptom/N/mute x, /symptom/N/force x  N 1..54, the row of the symptom list
// A switch value is i or f (0 off, anything else on) or T / F, as OSC apps send their buttons;
// the tempo is i, f or d. `types` may start with the ',' of the wire form. No allocation.
OscParseResult ParseOscCommand(std::string_view address, std::string_view types,
                               std::span<const OscArgument> arguments);

inline constexpr double kMaxRemoteBpm = 999.0;

enum class RowState : std::uint8_t;

// A row button's state after a remote mute or force: on rings (mute) or crosses (force) it; off
// clears what that command set and leaves the other state alone.
RowState RemoteRowState(RowState current, const RemoteCommand& command);

}  // namespace tarvolin
