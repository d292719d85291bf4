// Receivers given by host name: a name the name service cannot find yet is looked up again off
// the cycle thread until it is found, and a name that moves is followed, while the cycle only
// ever sends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "dmx/network_output.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

class AddressRecordingSender final : public UdpSender {
public:
    explicit AddressRecordingSender(std::atomic<std::uint32_t>* lastTo) : lastTo_(lastTo) {}
    std::string open() override { return ""; }
    int send(const UdpEndpoint& to, const std::uint8_t*, std::size_t) override {
        lastTo_->store(to.address);
        return 0;
    }
    void close() override {}

private:
    std::atomic<std::uint32_t>* lastTo_;
};

// A name service the test switches on and re-points; it remembers the threads it served.
struct ScriptedNames {
    std::atomic<std::uint32_t> address{0};  // 0: the service does not answer
    std::atomic<int> lookups{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;

    std::string resolve(const std::string&, std::uint32_t& out) {
        ++lookups;
        {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        if (address.load() == 0)
            return "Temporary failure in name resolution";
        out = address.load();
        return "";
    }
};

// Runs "cycles" on this thread until `done` or the time is up.
template <typename Pred>
bool cyclesUntil(NetworkOutputs& outputs, Pred done, std::chrono::milliseconds limit) {
    const DmxUniverse frame{};
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        outputs.send(frame);
        if (done())
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

TEST(NetworkLookup, AReceiverNotFoundAtTheStartIsFoundLaterAndFollowedWhenItMoves) {
    ScriptedNames names;
    std::atomic<std::uint32_t> lastTo{0};
    std::mutex logMutex;
    std::vector<std::string> log;
    NetworkOutputs outputs;
    outputs.setResolver(
        [&names](const std::string& host, std::uint32_t& out) { return names.resolve(host, out); });
    NetworkOutputConfig config;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, "stage-node:3", config), "");
    const std::string opened = outputs.add(
        config,
        [&](const std::string& m) {
            std::lock_guard lock(logMutex);
            log.push_back(m);
        },
        std::make_unique<AddressRecordingSender>(&lastTo));
    EXPECT_NE(opened.find("cannot find the address of 'stage-node'"), std::string::npos) << opened;
    {
        std::lock_guard lock(names.mutex);
        names.threads.clear();
    }
    const int lookupsAtOpen = names.lookups.load();
    outputs.startLookups(20ms, 300ms);

    // The name service is down: lookups go on (not on this, the cycle's, thread), nothing is sent.
    EXPECT_FALSE(cyclesUntil(
        outputs, [&] { return lastTo.load() != 0; }, 200ms));
    EXPECT_GE(names.lookups.load() - lookupsAtOpen, 3);

    names.address = 0x0A000005;  // 10.0.0.5
    EXPECT_TRUE(cyclesUntil(
        outputs, [&] { return lastTo.load() == 0x0A000005; }, 3s))
        << "the receiver was never found";

    names.address = 0x0A000009;  // the node moved: the periodic lookup follows it
    EXPECT_TRUE(cyclesUntil(
        outputs, [&] { return lastTo.load() == 0x0A000009; }, 3s));
    outputs.stop();
    {
        std::lock_guard lock(names.mutex);
        EXPECT_EQ(names.threads.count(std::this_thread::get_id()), 0u)
            << "a name was looked up on the cycle's thread";
    }
    std::lock_guard lock(logMutex);
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "Art-Net stage-node universe 3: found at 10.0.0.5"), 1);
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "Art-Net stage-node universe 3: found at 10.0.0.9"), 1);
}

TEST(NetworkLookup, AddressesAndMulticastAreNeverLookedUp) {
    ScriptedNames names;
    std::atomic<std::uint32_t> lastTo{0};
    NetworkOutputs outputs;
    names.address = 0x7F000001;
    outputs.setResolver(
        [&names](const std::string& host, std::uint32_t& out) { return names.resolve(host, out); });
    for (auto [protocol, target] : {std::pair{NetworkProtocol::ArtNet, "127.0.0.1"},
                                    std::pair{NetworkProtocol::Sacn, "multicast:2"}}) {
        NetworkOutputConfig config;
        ASSERT_EQ(NetworkOutputConfig::Parse(protocol, target, config), "");
        ASSERT_EQ(outputs.add(config, nullptr, std::make_unique<AddressRecordingSender>(&lastTo)),
                  "");
        EXPECT_FALSE(outputs.outputs().back()->hasHostName()) << target;
    }
    names.lookups = 0;
    outputs.startLookups(10ms, 10ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(names.lookups.load(), 0);
}

}  // namespace
}  // namespace tarvolin
