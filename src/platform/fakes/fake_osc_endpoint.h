// An OSC endpoint without sockets, for tests: what the show asked for is recorded, a test plays
// the receiving thread (deliver, deliverGarbage) and the sending thread (drain) itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/osc_endpoint.h"

namespace tarvolin {

class FakeOscEndpoint final : public OscEndpoint {
public:
    struct Sent {
        std::string address;
        std::optional<float> value;
    };

    std::string listen(std::uint32_t address, std::uint16_t port, SenderFilter allowed,
                       OscPacketSink& sink) override;
    std::uint16_t listeningPort() const override { return sink_ ? port_ : 0; }
    void stopListening() override { sink_ = nullptr; }
    std::string sendTo(OscReceiver receiver, OscSource& source) override;
    void stopSending() override { source_ = nullptr; }
    std::string sendProblem() const override { return problem; }

    // As the receiving thread would: one message, or a datagram that is no OSC. False while not
    // listening.
    bool deliver(const std::string& address, const std::string& types,
                 const std::vector<OscArgument>& arguments = {});
    bool deliverGarbage();
    // As the sending thread would at `nowMs`: the receiver is looked up until it resolves, then
    // what was sent is appended to `sent`.
    void drain(std::int64_t nowMs);

    // A port taken by someone else: listen fails with this text.
    std::string listenError;
    std::uint32_t address = 0;
    SenderFilter allowed;                 // the senders the show let in at the last listen
    std::optional<OscReceiver> receiver;  // as the show gave it
    std::optional<UdpEndpoint> target;    // where it resolved to
    std::string problem;
    std::vector<Sent> sent;

private:
    OscPacketSink* sink_ = nullptr;
    OscSource* source_ = nullptr;
    std::uint16_t port_ = 0;
};

}  // namespace tarvolin
