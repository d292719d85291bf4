// OSC over UDP as the show uses it: receiving messages on one address and port, and sending what
// a source has due to one receiver. The production endpoint is liblo's (platform/adapters); tests
// use FakeOscEndpoint. Received messages reach a sink on the endpoint's receiving thread, which
// must only parse and queue them; the source is asked on the endpoint's sending thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/sender_filter.h"
#include "platform/udp_sender.h"

namespace tarvolin {

// One argument of a received OSC message: its type tag and, for the numeric and boolean types
// (i h f d T F), its value. Texts and blobs are only known by their tag.
struct OscArgument {
    char type = 'i';
    double value = 0.0;
};

// One message to send: an address without arguments, or with one float.
struct OscOutgoing {
    const char* address = nullptr;
    bool hasValue = false;
    float value = 0.0f;
};

// The receiver of what a source has due: a host name or an address, looked up by the sending
// thread with `resolve`, so a slow name service never holds up the caller of sendTo.
struct OscReceiver {
    std::string host;
    std::uint16_t port = 0;
    ResolveIpv4Fn resolve;
};

class OscPacketSink {
public:
    virtual ~OscPacketSink() = default;
    // A well-formed message (every message of a bundle comes on its own). `types` has no ','.
    // Receiving thread.
    virtual void message(std::string_view address, std::string_view types,
                         std::span<const OscArgument> arguments) = 0;
    // A datagram that is no OSC: truncated, badly padded, an unterminated address. Receiving
    // thread.
    virtual void malformed() = 0;
    // A datagram from a sender the endpoint does not take commands from; it was not read.
    // Receiving thread.
    virtual void refusedSender() = 0;
};

class OscSource {
public:
    virtual ~OscSource() = default;
    // The messages due at `nowMs` (milliseconds of the endpoint's steady clock) into `out`;
    // returns how many. Sending thread.
    virtual int collect(std::int64_t nowMs, std::span<OscOutgoing> out) = 0;
};

class OscEndpoint {
public:
    virtual ~OscEndpoint() = default;
    // Receives on `address` (IPv4, host order; 0 for every interface) and `port` (0: a free
    // one) from now on, instead of where it received before, taking datagrams only from the
    // senders `allowed` lets in. "" on success, else why not (the endpoint then receives
    // nothing). `sink` must outlive the listening. Window thread.
    virtual std::string listen(std::uint32_t address, std::uint16_t port, SenderFilter allowed,
                               OscPacketSink& sink) = 0;
    // The port received on, 0 while not listening. Window thread.
    virtual std::uint16_t listeningPort() const = 0;
    virtual void stopListening() = 0;
    // Sends what `source` has due to `receiver` from now on, instead of an earlier one; its
    // host is looked up before the first send and again after a failure. "" when the sending
    // started, else why not. `source` must outlive the sending. Window thread.
    virtual std::string sendTo(OscReceiver receiver, OscSource& source) = 0;
    virtual void stopSending() = 0;
    // Why nothing reaches the receiver now (its host did not resolve), "" while it does. Any
    // thread.
    virtual std::string sendProblem() const = 0;
};

}  // namespace tarvolin
