/*
 * Turns an OSC address with its arguments into a typed command, or into a status that says why
 * there is none. ParseOscCommand checks the argument count, strips the root and picks a helper by
 * the rest of the address; the helpers check numbers and types and fill in the command. No state
 * is kept between messages. RemoteRowState is a separate step that applies a mute or force to a
 * row's present state.
 */
#include "engine/remote_command.h"

#include <cmath>

#include "scenes/dj_button.h"
#include "symptoms/slot_loop.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin {

namespace {

constexpr std::string_view kRoot = "/tarvolin/";

// A decimal number without sign or leading zero, in 1..limit; 0 when it is none.
int readNumber(std::string_view text, int limit) {
    // Three digits at most keep n at 999 or below, so it cannot overflow before the limit is
    // checked. Zero is free to mean failure because numbering starts at 1: with limit 24, "7"
    // gives 7, while "07" and "25" give 0.
    if (text.empty() || text.size() > 3 || text.front() == '0')
        return 0;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n <= limit ? n : 0;
}

// Whether the one argument is a switch value; `on` gets it.
bool readSwitch(std::string_view types, std::span<const OscArgument> arguments, bool& on) {
    if (types.size() != 1 || arguments.size() != 1)
        return false;
    const OscArgument& a = arguments.front();
    switch (types.front()) {
        // T and F carry the switch value in the type itself, so the argument's value is not read.
        case 'T':
            on = true;
            return true;
        case 'F':
            on = false;
            return true;
        case 'i':
        case 'f':
            // NaN compares unequal to 0 and would otherwise switch on.
            if (std::isnan(a.value))
                return false;
            on = a.value != 0.0;
            return true;
        default:
            return false;
    }
}

// The default command is a Run, so callers must look at the status before using the command.
OscParseResult result(OscParse status, RemoteCommand command = {}) {
    return OscParseResult{status, command};
}

// /run, /stop and /tap: a press without a value, or a push button's press and release.
OscParseResult press(RemoteAction action, std::string_view types,
                     std::span<const OscArgument> arguments) {
    if (types.empty() && arguments.empty())
        return result(OscParse::Command, RemoteCommand{action});
    bool on = false;
    if (!readSwitch(types, arguments, on))
        return result(OscParse::WrongArguments);
    // A button that sends 1 when pushed and 0 when let go thus acts once.
    return result(on ? OscParse::Command : OscParse::Released, RemoteCommand{action});
}

OscParseResult setting(RemoteAction action, int index, std::string_view types,
                       std::span<const OscArgument> arguments) {
    RemoteCommand command{action, index};
    if (!readSwitch(types, arguments, command.on))
        return result(OscParse::WrongArguments);
    return result(OscParse::Command, command);
}

OscParseResult tempo(std::string_view types, std::span<const OscArgument> arguments) {
    if (types.size() != 1 || arguments.size() != 1 ||
        (types.front() != 'f' && types.front() != 'i' && types.front() != 'd'))
        return result(OscParse::WrongArguments);
    const double bpm = arguments.front().value;
    // NaN makes both comparisons false, so only the isfinite test stops it. Zero passes, as it
    // hands the tempo back to detection.
    if (!std::isfinite(bpm) || bpm < 0.0 || bpm > kMaxRemoteBpm)
        return result(OscParse::OutOfRange);
    RemoteCommand command{RemoteAction::Bpm};
    command.bpm = static_cast<float>(bpm);
    return result(OscParse::Command, command);
}

OscParseResult djButton(std::string_view number, std::string_view types,
                        std::span<const OscArgument> arguments) {
    const int n = readNumber(number, kDjButtons);
    if (n == 0)
        return result(OscParse::OutOfRange);
    if (types.empty() && arguments.empty()) {
        // Addresses count from 1 and indexes from 0: dj/1 becomes index 0 and dj/24 index 23.
        RemoteCommand command{RemoteAction::DjButton, n - 1};
        command.toggle = true;
        return result(OscParse::Command, command);
    }
    return setting(RemoteAction::DjButton, n - 1, types, arguments);
}

OscParseResult symptom(std::string_view rest, std::string_view types,
                       std::span<const OscArgument> arguments) {
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return result(OscParse::UnknownAddress);
    // Everything after the first slash must match, so "12/mute/x" is an unknown address. This is
    // settled before the number is read: "99/other" is unknown too, not out of range.
    const std::string_view what = rest.substr(slash + 1);
    RemoteAction action;
    if (what == "mute")
        action = RemoteAction::SymptomMute;
    else if (what == "force")
        action = RemoteAction::SymptomForce;
    else
        return result(OscParse::UnknownAddress);
    const int n = readNumber(rest.substr(0, slash), kMaxSymptoms);
    if (n == 0)
        return result(OscParse::OutOfRange);
    return setting(action, n - 1, types, arguments);
}

}  // namespace

OscParseResult ParseOscCommand(std::string_view address, std::string_view types,
                               std::span<const OscArgument> arguments) {
    if (!types.empty() && types.front() == ',')
        types.remove_prefix(1);
    // T and F count as well, so the span needs an entry for each type. The helpers rely on types
    // and arguments running in step.
    if (types.size() != arguments.size())
        return result(OscParse::WrongArguments);
    if (!address.starts_with(kRoot))
        return result(OscParse::UnknownAddress);
    const std::string_view name = address.substr(kRoot.size());
    if (name == "run")
        return press(RemoteAction::Run, types, arguments);
    if (name == "stop")
        return press(RemoteAction::Stop, types, arguments);
    if (name == "tap")
        return press(RemoteAction::Tap, types, arguments);
    if (name == "blackout")
        return setting(RemoteAction::Blackout, 0, types, arguments);
    if (name == "hold")
        return setting(RemoteAction::Hold, 0, types, arguments);
    if (name == "bpm")
        return tempo(types, arguments);
    if (name.starts_with("dj/"))
        return djButton(name.substr(3), types, arguments);
    if (name.starts_with("symptom/"))
        return symptom(name.substr(8), types, arguments);
    return result(OscParse::UnknownAddress);
}

RowState RemoteRowState(RowState current, const RemoteCommand& command) {
    // Any action other than SymptomMute is treated as a force, so only the two symptom commands
    // belong here.
    const RowState mine =
        command.action == RemoteAction::SymptomMute ? RowState::Muted : RowState::ForcedOn;
    if (command.on)
        return mine;
    // Force off on a Muted row leaves it Muted, while mute off on the same row gives None.
    return current == mine ? RowState::None : current;
}

}  // namespace tarvolin
