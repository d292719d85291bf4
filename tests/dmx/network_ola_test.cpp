// Our Art-Net as a real receiver takes it: the Open Lighting Architecture daemon, with only its
// Art-Net plugin, patched to a universe, inside a private network namespace; OLA's client
// library reads the universe back and must see the frames we sent.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dmx/artnet_discovery.h"
#include "dmx/live_network_outputs.h"
#include "dmx/network_output.h"
#include "engine/processing_tick.h"
#include "engine/show.h"
#include "platform/manual_clock.h"
#include "support/ola_daemon.h"
#include "support/thread_log.h"

namespace tarvolin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::OlaDaemon;
using test::OlaUniverseReader;

using Channels = std::vector<std::uint8_t>;

int sh(const std::string& command) {
    return std::system(command.c_str());
}

DmxUniverse frameNumber(int k) {
    DmxUniverse f{};
    for (int i = 0; i < kDmxChannels; ++i)
        f[i] = static_cast<std::uint8_t>(i * (2 * k + 1) + k);
    return f;
}

Channels channelsOf(int k) {
    const DmxUniverse f = frameNumber(k);
    return {f.begin(), f.end()};
}

// The test's folder, removed with everything in it when the test ends, however it ends; the
// daemon inside it is ended (and has saved its settings) before.
struct TestFolder {
    fs::path path = fs::temp_directory_path() / ("tarvolin-ola-" + std::to_string(getpid()));
    ~TestFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Inside the namespace: loopback up with a second address for the daemon (it ignores packets
// that come from its own address).
void receiveThroughOla() {
    ASSERT_EQ(sh("ip link set lo up && ip addr add 127.0.0.2/8 dev lo"), 0);
    const TestFolder scratch;
    OlaDaemon olad(scratch.path / "olad");
    ASSERT_EQ(olad.start("artnet", "output_ports = 1\nip = 127.0.0.2\nuse_loopback = true\n"), "");
    // Input port 0 of the Art-Net device into universe 1 (it listens to port-address 0:0:1).
    ASSERT_EQ(olad.tool("ola_patch -d 1 -p 0 -i -u 1"), 0) << olad.log();
    OlaUniverseReader reader;
    ASSERT_TRUE(reader.open(1, 10s));

    NetworkOutputs outputs;
    NetworkOutputConfig config;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, "127.0.0.2:1", config), "");
    std::vector<std::string> log;
    ASSERT_EQ(outputs.add(config, [&](const std::string& m) { log.push_back(m); }), "");
    // Each frame once the one before it has come through, so that none is merged into the next.
    std::vector<Channels> sent;
    for (int k = 0; k < 4; ++k) {
        outputs.send(frameNumber(k));
        sent.push_back(channelsOf(k));
        ASSERT_TRUE(reader.waitForFrames(sent.size(), 10s)) << "frame " << k;
    }
    outputs.stop();
    EXPECT_EQ(reader.frames(), sent);
    EXPECT_TRUE(log.empty());
}

TEST(OlaReceiver, ReadsBackTheArtNetFramesWeSent) {
    test::InOwnNetworkNamespace(receiveThroughOla);
}

// The daemon's Art-Net node answers our broadcast ArtPoll with its name and the universe patched
// to it. It answers to the Art-Net port of the asking machine, which a daemon on the same
// machine holds itself, so it runs in a namespace of its own, joined to ours by a veth pair.
// A second network namespace for the daemon, joined to ours by a veth pair: ours is tvl0 at
// 10.99.0.1, the daemon's tvl1 at 10.99.0.2. `in` runs a command there ("" when it could not be
// made); the namespace lives as long as this.
struct PeerNamespace {
    explicit PeerNamespace(const fs::path& folder) {
        fs::create_directories(folder);
        const std::string pidFile = (folder / "netns.pid").string();
        if (sh("ip link set lo up && (unshare -n sleep 120 & echo $! >" + pidFile + ")") != 0)
            return;
        std::ifstream(pidFile) >> pid;
        // The process is there before it has left our namespace; a veth end moved to it sooner
        // would stay here.
        const fs::path ns = "/proc/" + std::to_string(pid) + "/ns/net";
        const fs::path ours = fs::read_symlink("/proc/self/ns/net");
        if (!test::Eventually(
                [&] {
                    std::error_code error;
                    const fs::path theirs = fs::read_symlink(ns, error);
                    return !error && theirs != ours;
                },
                10s))
            return;
        const std::string there = "nsenter -t " + std::to_string(pid) + " -n ";
        if (sh("ip link add tvl0 type veth peer name tvl1 && ip link set tvl1 netns " +
               std::to_string(pid) + " && ip addr add 10.99.0.1/24 brd + dev tvl0 && ip link set " +
               "tvl0 up && " + there +
               "sh -c 'ip link set lo up && ip addr add 10.99.0.2/24 brd + dev tvl1 && ip link "
               "set tvl1 up'") != 0)
            return;
        // Until the pair's link is up, what we send into it is dropped without a word.
        if (test::Eventually([] { return sh("ip -o link show tvl0 | grep -q 'state UP'") == 0; },
                             10s))
            in = there;
    }
    ~PeerNamespace() {
        if (pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    PeerNamespace(const PeerNamespace&) = delete;
    PeerNamespace& operator=(const PeerNamespace&) = delete;

    long pid = 0;
    std::string in;
};

// The daemon's Art-Net node answers our broadcast ArtPoll with its name and the universe patched
// to it. It answers to the Art-Net port of the asking machine, which a daemon on the same
// machine holds itself, so it runs in a namespace of its own, joined to ours by a veth pair.
void discoverOla() {
    const TestFolder scratch;
    const PeerNamespace peer(scratch.path);
    ASSERT_NE(peer.in, "");
    ArtNetDiscovery found;
    {
        OlaDaemon olad(scratch.path / "olad", peer.in);
        ASSERT_EQ(olad.start("artnet", "output_ports = 1\nip = 10.99.0.2\n"), "");
        // Its input port 0 takes universe 7 from the network: an Art-Net output to choose.
        ASSERT_EQ(olad.tool("ola_patch -d 1 -p 0 -i -u 7"), 0) << olad.log();
        ArtNetDiscoveryRequest request;
        request.address = 0x0A6300FF;  // 10.99.0.255
        request.broadcast = true;
        request.listen = 2s;
        found = DiscoverArtNetNodes(request);
    }
    EXPECT_EQ(found.error, "");
    EXPECT_EQ(found.note, "");
    ASSERT_EQ(found.nodes.size(), 1u) << found.note;
    const ArtNetNode& node = found.nodes[0];
    EXPECT_EQ(node.address, 0x0A630002u) << DescribeArtNetNode(node);
    EXPECT_FALSE(node.shortName.empty());
    ASSERT_FALSE(node.ports.empty());
    EXPECT_TRUE(node.ports[0].canOutput) << DescribeArtNetNode(node);
    EXPECT_EQ(FormatNetSubUni(node.ports[0].outputAddress), "0.0.7") << DescribeArtNetNode(node);
    std::printf("OLA answered: %s\n", DescribeArtNetNode(node).c_str());
}

TEST(OlaReceiver, ItsArtNetNodeAnswersOurPoll) {
    test::InOwnNetworkNamespace(discoverOla);
}

// Our sACN as the daemon's E1.31 plugin takes it (it refuses loopback, so it listens on the far
// end of a veth pair): an output added to the running show, the frames its cycle sends to
// universe 1 by multicast through the interface the output names (our namespace has no route
// that would carry it otherwise), read back by OLA's recorder in the order sent.
void receiveSacnThroughOla() {
    const TestFolder scratch;
    const PeerNamespace peer(scratch.path);
    ASSERT_NE(peer.in, "");
    OlaDaemon olad(scratch.path / "olad", peer.in);
    ASSERT_EQ(olad.start("e131", "output_ports = 1\ninput_ports = 1\nip = 10.99.0.2\n"), "");
    // The E1.31 device's input port 0 into universe 1: it joins sACN universe 1's group.
    ASSERT_EQ(olad.tool("ola_patch -d 1 -p 0 -i -u 1"), 0) << olad.log();
    OlaUniverseReader reader;
    ASSERT_TRUE(reader.open(1, 10s, peer.pid));

    // Added to the running show as its Network Output window adds it; the show's cycle sends.
    ManualClock clock;
    auto show = std::make_unique<Show>(clock, (scratch.path / "home").string());
    show->chooseOutputMode(20.0);
    LiveNetworkOutputs& live = show->liveNetworkOutputs();
    test::LogLines log;
    live.setLog(log.sink());
    live.start({});
    NetworkOutputConfig config;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Sacn, "multicast/1", config), "");
    config.interfaceName = "tvl0";
    config.priority = 150;
    live.apply({config});
    ASSERT_TRUE(test::Eventually([&] { return live.handedOver() == 1; }, 10s));
    // Each frame once the one before it has come through, so that none is merged into the next.
    std::vector<Channels> sent;
    for (int k = 0; k < 4; ++k) {
        show->state().workUniverse = frameNumber(k);
        clock.advanceMs(20);
        ProcessingTick(show->state(), show->environment());
        sent.push_back(channelsOf(k));
        ASSERT_TRUE(reader.waitForFrames(sent.size(), 10s)) << "frame " << k << "\n" << olad.log();
    }
    // The listing is refreshed on the outputs' worker every quarter second, not at each send.
    std::vector<NetworkOutputStatus> status;
    test::Eventually(
        [&] {
            status = live.status();
            return status.size() == 1 && status[0].text == "Sending to 239.255.0.1";
        },
        10s);
    show.reset();  // the stream's end goes out as the show ends

    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].text, "Sending to 239.255.0.1");
    // The stream's end may add a last frame of its own; the frames sent come first, in order.
    std::vector<Channels> frames = reader.frames();
    ASSERT_GE(frames.size(), sent.size());
    frames.resize(sent.size());
    EXPECT_EQ(frames, sent);
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST(OlaReceiver, ItsE131PluginReadsBackTheSacnFramesWeSent) {
    test::InOwnNetworkNamespace(receiveSacnThroughOla);
}

}  // namespace
}  // namespace tarvolin
