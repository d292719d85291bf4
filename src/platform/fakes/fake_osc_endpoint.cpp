/*
 * Passes test messages straight to the sink given to listen, and on drain moves what the source
 * has due into sent once the receiver has resolved.
 */
#include "platform/fakes/fake_osc_endpoint.h"

#include <array>

namespace tarvolin {

std::string FakeOscEndpoint::listen(std::uint32_t at, std::uint16_t port, SenderFilter senders,
                                    OscPacketSink& sink) {
    // Cleared first, so a listen that fails also ends the earlier one.
    sink_ = nullptr;
    if (!listenError.empty())
        return listenError;
    address = at;
    allowed = std::move(senders);
    // A free port, as the system would choose one.
    port_ = port != 0 ? port : 50000;
    sink_ = &sink;
    return "";
}

std::string FakeOscEndpoint::sendTo(OscReceiver to, OscSource& source) {
    receiver = std::move(to);
    // A new receiver is looked up afresh; the address of the old one must not be used for it.
    target.reset();
    problem.clear();
    source_ = &source;
    return "";
}

bool FakeOscEndpoint::deliver(const std::string& path, const std::string& types,
                              const std::vector<OscArgument>& arguments) {
    if (!sink_)
        return false;
    sink_->message(path, types, arguments);
    return true;
}

bool FakeOscEndpoint::deliverGarbage() {
    if (!sink_)
        return false;
    sink_->malformed();
    return true;
}

void FakeOscEndpoint::drain(std::int64_t nowMs) {
    if (!source_)
        return;
    // Tried again on each drain until it succeeds, then kept until the next sendTo.
    if (!target && receiver->resolve) {
        UdpEndpoint resolved{0, receiver->port};
        problem = receiver->resolve(receiver->host, resolved.address);
        if (problem.empty())
            target = resolved;
    }
    std::array<OscOutgoing, 8> due{};
    // Collected even without a target; what comes back is then dropped, not kept here for a later
    // drain.
    const int n = source_->collect(nowMs, due);
    if (!target)
        return;
    for (int i = 0; i < n; ++i) {
        const OscOutgoing& m = due[static_cast<std::size_t>(i)];
        sent.push_back(Sent{m.address, m.hasValue ? std::optional<float>(m.value) : std::nullopt});
    }
}

}  // namespace tarvolin
