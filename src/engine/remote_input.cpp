/*
 * Parses each OSC message and posts its command to the bus, counting what it receives and what it
 * drops.
 */
#include "engine/remote_input.h"

#include "engine/remote_command.h"

namespace tarvolin {

void RemoteInput::message(std::string_view address, std::string_view types,
                          std::span<const OscArgument> arguments) {
    received_.fetch_add(1, std::memory_order_relaxed);
    const OscParseResult parsed = ParseOscCommand(address, types, arguments);
    if (parsed.status == OscParse::Released)
        return;
    // Counting before the post keeps taken() from running ahead. With 31 waiting a command is
    // posted; with 32 it is dropped and the count lowered again.
    if (parsed.status == OscParse::Command &&
        inFlight_.fetch_add(1, std::memory_order_relaxed) < kMostInFlight) {
        if (bus_.post(Message{parsed.command}))
            return;
        inFlight_.fetch_sub(1, std::memory_order_relaxed);
    } else if (parsed.status == OscParse::Command) {
        inFlight_.fetch_sub(1, std::memory_order_relaxed);
    }
    ignored_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tarvolin
