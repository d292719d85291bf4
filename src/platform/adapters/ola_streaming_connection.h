// OlaConnection over OLA's client library: its streaming client, which writes each frame to the
// daemon's RPC port without waiting for an answer.
#pragma once

#include <cstdint>

#include "platform/ola_connection.h"

namespace tarvolin {

// `port` 0: the daemon's usual RPC port (9010).
OlaConnector MakeOlaStreamingConnector(std::uint16_t port = 0);

}  // namespace tarvolin
