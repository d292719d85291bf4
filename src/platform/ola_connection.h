// The local OLA daemon (olad) as an OLA output reaches it: one connection per output, used only
// by that output's own sending thread. Implemented over OLA's client library (adapters/) and by
// a daemon in memory for tests (fakes/).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarvolin {

class OlaConnection {
public:
    virtual ~OlaConnection() = default;

    // Connects to the daemon (a connection already open is closed first); "" once connected,
    // else why not, as the user reads it. Never starts a daemon. May wait for the daemon.
    virtual std::string connect() = 0;
    // Hands `count` channels, from channel 1, to the daemon's `universe`. False when the daemon
    // has gone: the connection is closed then, and connect() opens a new one. May wait for the
    // daemon.
    virtual bool send(unsigned universe, const std::uint8_t* channels, int count) = 0;
    virtual void close() = 0;
};

// Makes the connection of one OLA output; empty where the program cannot reach OLA.
using OlaConnector = std::function<std::unique_ptr<OlaConnection>()>;

}  // namespace tarvolin
