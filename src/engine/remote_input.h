// The show's side of the OSC receiving thread: each message is parsed into a RemoteCommand and
// posted to the program's bus, whose receiving thread (the main or window thread) carries it
// out. Nothing here touches the show's state. Messages that are not ours or not well formed, and
// commands the bus could not take, are counted and dropped. A remote that floods the show has at
// most kMostInFlight commands waiting, so the bus keeps room for the devices' reports.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/message_bus.h"
#include "platform/osc_endpoint.h"

namespace tarvolin {

class RemoteInput final : public OscPacketSink {
public:
    static constexpr int kMostInFlight = 32;

    explicit RemoteInput(MessageBus& bus) : bus_(bus) {}

    // OscPacketSink: receiving thread.
    void message(std::string_view address, std::string_view types,
                 std::span<const OscArgument> arguments) override;
    void malformed() override {
        received_.fetch_add(1, std::memory_order_relaxed);
        ignored_.fetch_add(1, std::memory_order_relaxed);
    }
    void refusedSender() override { malformed(); }

    // The bus's receiving thread took a posted command to carry it out.
    void taken() { inFlight_.fetch_sub(1, std::memory_order_relaxed); }
    // A command the receiving thread could not carry out (a symptom row the list does not
    // have). Any thread.
    void refused() { ignored_.fetch_add(1, std::memory_order_relaxed); }

    // Any thread: datagrams and messages received, and how many of them were ignored.
    std::uint64_t received() const { return received_.load(std::memory_order_relaxed); }
    std::uint64_t ignored() const { return ignored_.load(std::memory_order_relaxed); }

private:
    MessageBus& bus_;
    std::atomic<std::uint64_t> received_{0};
    std::atomic<std::uint64_t> ignored_{0};
    std::atomic<int> inFlight_{0};
};

}  // namespace tarvolin
