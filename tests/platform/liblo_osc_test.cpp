// liblo's endpoint over real sockets on the loopback interface: what one endpoint sends another
// receives as the sink sees messages, a bundle's messages one by one (nested ones too), and
// datagrams that are no OSC as malformed.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/loopback_datagram.h"
#include "platform/adapters/liblo_osc.h"
#include "platform/clock.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

class RecordingSink final : public OscPacketSink {
public:
    void message(std::string_view address, std::string_view types,
                 std::span<const OscArgument> arguments) override {
        std::lock_guard lock(mutex_);
        std::string line = std::string(address) + " " + std::string(types);
        for (const OscArgument& a : arguments)
            line += " " + std::to_string(static_cast<int>(a.value));
        lines_.push_back(line);
        changed_.notify_all();
    }
    void malformed() override { record("malformed"); }
    void refusedSender() override { record("refused"); }
    // The lines once there are `count` of them, or what came within two seconds.
    std::vector<std::string> wait(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 2s, [&] { return lines_.size() >= count; });
        return lines_;
    }

private:
    void record(const char* line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Gives its messages once, at the first look.
class OnceSource final : public OscSource {
public:
    int collect(std::int64_t, std::span<OscOutgoing> out) override {
        if (given_)
            return 0;
        given_ = true;
        out[0] = OscOutgoing{"/tarvolin/beat", false, 0.0f};
        out[1] = OscOutgoing{"/tarvolin/bpm", true, 120.0f};
        return 2;
    }

private:
    bool given_ = false;
};

SenderFilter thisMachine() {
    SenderFilter filter;
    filter.add(0x7F000000, 0xFF000000);
    return filter;
}

// From 127.0.0.1, or from `from` when it is given.
void sendRaw(std::uint16_t port, const std::string& bytes, std::uint32_t from = 0) {
    testing::sendToLoopback(port, bytes, from);
}

std::string element(const std::string& packet) {
    const auto n = static_cast<std::uint32_t>(packet.size());
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 8), static_cast<char>(n)} +
           packet;
}

std::string bundle(const std::string& elements) {
    return std::string("#bundle\0\0\0\0\0\0\0\0\1", 16) + elements;
}

TEST(LibloOscEndpoint, WhatOneSendsTheOtherReceives) {
    RecordingSink sink;
    LibloOscEndpoint receiver(realClock());
    ASSERT_EQ(receiver.listen(0x7F000001, 0, thisMachine(), sink), "");
    ASSERT_NE(receiver.listeningPort(), 0);
    LibloOscEndpoint sender(realClock());
    OnceSource source;
    ASSERT_EQ(
        sender.sendTo(OscReceiver{"127.0.0.1", receiver.listeningPort(), ResolveIpv4}, source), "");
    EXPECT_EQ(sink.wait(2), (std::vector<std::string>{"/tarvolin/beat ", "/tarvolin/bpm f 120"}));
    sender.stopSending();
    receiver.stopListening();
    EXPECT_EQ(receiver.listeningPort(), 0);
}

// A name service that answers only when the test lets it: sendTo must not wait for it.
TEST(LibloOscEndpoint, TheReceiverIsLookedUpOnTheSendingThread) {
    RecordingSink sink;
    LibloOscEndpoint receiver(realClock());
    ASSERT_EQ(receiver.listen(0x7F000001, 0, thisMachine(), sink), "");
    std::mutex mutex;
    std::condition_variable changed;
    bool answer = false;
    bool answeredInTime = false;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id askedOn;
    const ResolveIpv4Fn slowService = [&](const std::string& host, std::uint32_t& address) {
        std::unique_lock lock(mutex);
        askedOn = std::this_thread::get_id();
        answeredInTime = changed.wait_for(lock, 2s, [&] { return answer; });
        address = 0x7F000001;
        return host == "booth-vj" ? std::string() : std::string("no such host");
    };
    LibloOscEndpoint sender(realClock());
    OnceSource source;
    ASSERT_EQ(sender.sendTo(OscReceiver{"booth-vj", receiver.listeningPort(), slowService}, source),
              "");
    {
        std::lock_guard lock(mutex);
        answer = true;
    }
    changed.notify_all();
    EXPECT_EQ(sink.wait(2), (std::vector<std::string>{"/tarvolin/beat ", "/tarvolin/bpm f 120"}));
    sender.stopSending();
    EXPECT_TRUE(answeredInTime) << "sendTo waited for the name service";
    EXPECT_NE(askedOn, caller);
    EXPECT_EQ(sender.sendProblem(), "");

    // A name that does not resolve: nothing is sent, and the endpoint says why.
    OnceSource lost;
    ASSERT_EQ(sender.sendTo(OscReceiver{"nowhere", receiver.listeningPort(), slowService}, lost),
              "");
    for (int i = 0; i < 200 && sender.sendProblem().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(sender.sendProblem(), "no such host");
    sender.stopSending();
    // Loopback delivers in order: a marker sent now comes right after the first two.
    sendRaw(receiver.listeningPort(), std::string("/tarvolin/tap\0\0\0,\0\0\0", 20));
    EXPECT_EQ(sink.wait(3).back(), "/tarvolin/tap ");
}

TEST(LibloOscEndpoint, BundlesAreOpenedAndDamageIsCounted) {
    RecordingSink sink;
    LibloOscEndpoint receiver(realClock());
    ASSERT_EQ(receiver.listen(0x7F000001, 0, thisMachine(), sink), "");
    const std::string blackout("/tarvolin/blackout\0\0,i\0\0\0\0\0\1", 28);
    const std::string tap("/tarvolin/tap\0\0\0,\0\0\0", 20);
    const std::uint16_t port = receiver.listeningPort();
    sendRaw(port, bundle(element(blackout) + element(bundle(element(tap)))));
    sendRaw(port, blackout.substr(0, 24));                             // the argument cut off
    sendRaw(port, "/tarvolin/tap");                                    // no terminator, no padding
    sendRaw(port, bundle(element(tap) + std::string("\0\0\1\0", 4)));  // an element too long
    EXPECT_EQ(sink.wait(6),
              (std::vector<std::string>{"/tarvolin/blackout i 1", "/tarvolin/tap ", "malformed",
                                        "malformed", "/tarvolin/tap ", "malformed"}));
}

TEST(LibloOscEndpoint, SendersOutsideTheFilterAreRefusedUnread) {
    RecordingSink sink;
    LibloOscEndpoint receiver(realClock());
    SenderFilter onlyTablet;
    onlyTablet.add(0x7F000002, 0xFFFFFFFF);  // 127.0.0.2/32
    ASSERT_EQ(receiver.listen(0x7F000001, 0, onlyTablet, sink), "");
    const std::string blackout("/tarvolin/blackout\0\0,i\0\0\0\0\0\1", 28);
    sendRaw(receiver.listeningPort(), blackout);              // from 127.0.0.1
    sendRaw(receiver.listeningPort(), "garbage");             // refused before it is read
    sendRaw(receiver.listeningPort(), blackout, 0x7F000002);  // the allowed sender
    EXPECT_EQ(sink.wait(3),
              (std::vector<std::string>{"refused", "refused", "/tarvolin/blackout i 1"}));
}

TEST(LibloOscEndpoint, APortInUseIsRefused) {
    RecordingSink sink;
    LibloOscEndpoint first(realClock());
    ASSERT_EQ(first.listen(0x7F000001, 0, thisMachine(), sink), "");
    LibloOscEndpoint second(realClock());
    EXPECT_EQ(second.listen(0x7F000001, first.listeningPort(), thisMachine(), sink),
              "Address already in use");
    EXPECT_EQ(second.listeningPort(), 0);
}

}  // namespace
}  // namespace tarvolin
