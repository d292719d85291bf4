// Our Art-Net as a real receiver takes it: the Open Lighting Architecture daemon, with only its
// Art-Net plugin, patched to a universe, inside a private network namespace; its own recorder
// reads the universe back and must see the frames we sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dmx/artnet_discovery.h"
#include "dmx/live_network_outputs.h"
#include "dmx/network_output.h"
#include "engine/processing_tick.h"
#include "engine/show.h"
#include "platform/manual_clock.h"

namespace tarvolin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kInNamespace = "TARVOLIN_OLA_NETNS";
constexpr const char* kUser = "tarvolin-test";  // olad refuses to run as root

int sh(const std::string& command) {
    return std::system(command.c_str());
}

bool have(const char* program) {
    return sh(std::string("command -v ") + program + " >/dev/null 2>&1") == 0;
}

DmxUniverse frameNumber(int k) {
    DmxUniverse f{};
    for (int i = 0; i < kDmxChannels; ++i)
        f[i] = static_cast<std::uint8_t>(i * (2 * k + 1) + k);
    return f;
}

std::string csv(const DmxUniverse& f) {
    std::string s;
    for (int i = 0; i < kDmxChannels; ++i) {
        if (i)
            s += ',';
        s += std::to_string(f[i]);
    }
    return s;
}

// The frames of universe 1 in an OLA show file: "OLA Show", then "1 v1,v2,..." lines with the
// delays between them on lines of their own.
std::vector<std::string> recordedFrames(const fs::path& show) {
    std::vector<std::string> frames;
    std::ifstream in(show);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("1 ", 0) == 0)
            frames.push_back(line.substr(2));
    }
    return frames;
}

// The daemon started in `conf` with every plugin off but `plugin` (Art-Net unless given),
// configured by `settings`, and answering; `in` runs a command where the daemon runs ("" here,
// or an nsenter prefix).
void startOla(const fs::path& conf, const std::string& settings, const std::string& in = "",
              const std::string& plugin = "artnet") {
    if (sh(std::string("id ") + kUser + " >/dev/null 2>&1") != 0) {
        ASSERT_EQ(sh(std::string("useradd -r -M -s /usr/sbin/nologin ") + kUser), 0);
    }
    fs::create_directories(conf);
    for (const char* off :
         {"artnet",    "dummy",   "e131",    "espnet",           "ftdidmx", "gpio",     "karate",
          "kinet",     "milinst", "opendmx", "openpixelcontrol", "osc",     "pathport", "renard",
          "sandnet",   "shownet", "spi",     "stageprofi",       "uartdmx", "usbdmx",   "usbserial",
          "dmx4linux", "nanoleaf"})
        std::ofstream(conf / ("ola-" + std::string(off) + ".conf")) << "enabled = false\n";
    std::ofstream(conf / ("ola-" + plugin + ".conf")) << "enabled = true\noutput_ports = 1\n"
                                                      << settings;
    const std::string c = conf.string();
    ASSERT_EQ(sh("chown -R " + std::string(kUser) + " " + c), 0);
    ASSERT_EQ(sh(in + "runuser -u " + std::string(kUser) + " -- timeout 60 olad -c " + c +
                 " --no-http --no-register-with-dns-sd >" + c + "/olad.log 2>&1 & echo $! >" + c +
                 "/olad.pid"),
              0);
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        up = sh(in + "ola_dev_info >/dev/null 2>&1") == 0;
        if (!up)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(up) << "olad did not answer";
}

void stopOla(const fs::path& conf) {
    // The daemon runs under runuser; find it by its own configuration folder and wait for it.
    const std::string c = conf.string();
    sh("pkill -f 'olad -c " + c + "' ; for i in $(seq 50); do pgrep -f 'olad -c " + c +
       "' >/dev/null || break; sleep 0.1; done");
}

fs::path olaFolder() {
    return fs::temp_directory_path() / ("tarvolin-ola-" + std::to_string(getpid()));
}

// Inside the namespace: loopback up with a second address for the daemon (it ignores packets
// that come from its own address).
void receiveThroughOla() {
    ASSERT_EQ(sh("ip link set lo up && ip addr add 127.0.0.2/8 dev lo"), 0);
    const fs::path conf = olaFolder();
    startOla(conf, "ip = 127.0.0.2\nuse_loopback = true\n");
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string c = conf.string();
    // Input port 0 of the Art-Net device into universe 1 (it listens to port-address 0:0:1).
    ASSERT_EQ(sh("ola_patch -d 1 -p 0 -i -u 1 >/dev/null"), 0);
    ASSERT_EQ(sh("timeout -s INT 4 ola_recorder -r " + c + "/show.txt -u 1 >" + c +
                 "/recorder.log 2>&1 & echo $! >" + c + "/recorder.pid"),
              0);
    std::this_thread::sleep_for(1s);  // the recorder registers with the daemon

    NetworkOutputs outputs;
    NetworkOutputConfig config;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, "127.0.0.2:1", config), "");
    std::vector<std::string> log;
    ASSERT_EQ(outputs.add(config, [&](const std::string& m) { log.push_back(m); }), "");
    constexpr int kFrames = 4;
    for (int k = 0; k < kFrames; ++k) {
        outputs.send(frameNumber(k));
        std::this_thread::sleep_for(150ms);
    }
    outputs.stop();
    sh("while kill -0 $(cat " + c + "/recorder.pid) 2>/dev/null; do sleep 0.1; done");
    stopOla(conf);

    const std::vector<std::string> frames = recordedFrames(conf / "show.txt");
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
    for (int k = 0; k < kFrames; ++k)
        EXPECT_EQ(frames[k], csv(frameNumber(k))) << "frame " << k;
    EXPECT_TRUE(log.empty());
    std::error_code ec;
    fs::remove_all(conf, ec);
}

// Runs `test` alone again in a network namespace of its own, so nothing reaches the machine's
// real interfaces; inside it (`kInNamespace` set) runs `body`.
void inOwnNamespace(const char* test, void (*body)()) {
    if (std::getenv(kInNamespace)) {
        body();
        return;
    }
    if (!have("olad") || !have("ola_recorder") || !have("unshare"))
        GTEST_SKIP() << "the OLA daemon is not installed (test.sh installs it)";
    if (geteuid() != 0)
        GTEST_SKIP() << "a private network namespace needs root";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int status = sh(std::string("unshare -n env ") + kInNamespace + "=1 " + self +
                          " --gtest_filter=" + test);
    EXPECT_EQ(status, 0) << "the namespace run failed (its output is above)";
}

TEST(OlaReceiver, ReadsBackTheArtNetFramesWeSent) {
    inOwnNamespace("OlaReceiver.ReadsBackTheArtNetFramesWeSent", receiveThroughOla);
}

// The daemon's Art-Net node answers our broadcast ArtPoll with its name and the universe patched
// to it. It answers to the Art-Net port of the asking machine, which a daemon on the same
// machine holds itself, so it runs in a namespace of its own, joined to ours by a veth pair.
// A second network namespace for the daemon, joined to ours by a veth pair: ours is tvl0 at
// 10.99.0.1, the daemon's tvl1 at 10.99.0.2. Returns the prefix that runs a command there ("" on
// failure); the namespace lives until `pid` is killed.
std::string peerNamespace(const fs::path& conf, std::string& pid) {
    fs::create_directories(conf);
    const std::string c = conf.string();
    if (sh("ip link set lo up && (unshare -n sleep 60 & echo $! >" + c + "/netns.pid)") != 0)
        return "";
    std::ifstream(conf / "netns.pid") >> pid;
    const std::string in = "nsenter -t " + pid + " -n ";
    if (sh("ip link add tvl0 type veth peer name tvl1 && ip link set tvl1 netns " + pid +
           " && ip addr add 10.99.0.1/24 brd + dev tvl0 && ip link set tvl0 up && " + in +
           "sh -c 'ip link set lo up && ip addr add 10.99.0.2/24 brd + dev tvl1 && ip link set "
           "tvl1 up'") != 0)
        return "";
    return in;
}

void discoverOla() {
    const fs::path conf = olaFolder();
    std::string pid;
    const std::string in = peerNamespace(conf, pid);
    ASSERT_NE(in, "");
    startOla(conf, "ip = 10.99.0.2\n", in);
    if (::testing::Test::HasFatalFailure())
        return;
    // Its input port 0 takes universe 7 from the network: an Art-Net output to choose.
    ASSERT_EQ(sh(in + "ola_patch -d 1 -p 0 -i -u 7 >/dev/null"), 0);
    ArtNetDiscoveryRequest request;
    request.address = 0x0A6300FF;  // 10.99.0.255
    request.broadcast = true;
    request.listen = 2s;
    const ArtNetDiscovery found = DiscoverArtNetNodes(request);
    stopOla(conf);
    sh("kill " + pid);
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
    std::error_code ec;
    fs::remove_all(conf, ec);
}

TEST(OlaReceiver, ItsArtNetNodeAnswersOurPoll) {
    inOwnNamespace("OlaReceiver.ItsArtNetNodeAnswersOurPoll", discoverOla);
}

// Our sACN as the daemon's E1.31 plugin takes it (it refuses loopback, so it listens on the far
// end of a veth pair): an output added to the running show, the frames its cycle sends to
// universe 1 by multicast through the interface the output names (our namespace has no route
// that would carry it otherwise), read back by OLA's recorder in the order sent.
void receiveSacnThroughOla() {
    const fs::path conf = olaFolder();
    std::string pid;
    const std::string in = peerNamespace(conf, pid);
    ASSERT_NE(in, "");
    startOla(conf, "ip = 10.99.0.2\ninput_ports = 1\n", in, "e131");
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string c = conf.string();
    // The E1.31 device's input port 0 into universe 1: it joins sACN universe 1's group. The
    // daemon may answer before its plugin has made the device.
    bool patched = false;
    for (int i = 0; i < 30 && !patched; ++i) {
        patched = sh(in + "ola_patch -d 1 -p 0 -i -u 1 >/dev/null 2>&1") == 0;
        if (!patched)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(patched) << "olad log: " << c << "/olad.log";
    ASSERT_EQ(sh(in + "timeout -s INT 4 ola_recorder -r " + c + "/show.txt -u 1 >" + c +
                 "/recorder.log 2>&1 & echo $! >" + c + "/recorder.pid"),
              0);
    std::this_thread::sleep_for(1s);  // the recorder registers with the daemon

    // Added to the running show as its Network Output window adds it; the show's cycle sends.
    ManualClock clock;
    auto show = std::make_unique<Show>(clock, (conf / "home").string());
    show->chooseOutputMode(20.0);
    LiveNetworkOutputs& live = show->liveNetworkOutputs();
    std::mutex logMutex;
    std::vector<std::string> log;
    live.setLog([&](const std::string& m) {
        std::lock_guard lock(logMutex);
        log.push_back(m);
    });
    live.start({});
    NetworkOutputConfig config;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Sacn, "multicast/1", config), "");
    config.interfaceName = "tvl0";
    config.priority = 150;
    live.apply({config});
    for (int i = 0; i < 500 && live.handedOver() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(live.handedOver(), 1u);
    constexpr int kFrames = 4;
    for (int k = 0; k < kFrames; ++k) {
        show->state().workUniverse = frameNumber(k);
        clock.advanceMs(20);
        ProcessingTick(show->state(), show->environment());
        std::this_thread::sleep_for(150ms);
    }
    const std::vector<NetworkOutputStatus> status = live.status();
    show.reset();  // the stream's end goes out as the show ends
    sh("while kill -0 $(cat " + c + "/recorder.pid) 2>/dev/null; do sleep 0.1; done");
    stopOla(conf);
    sh("kill " + pid);

    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].text, "Sending to 239.255.0.1");
    const std::vector<std::string> frames = recordedFrames(conf / "show.txt");
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kFrames)) << "olad log: " << c;
    for (int k = 0; k < kFrames; ++k)
        EXPECT_EQ(frames[k], csv(frameNumber(k))) << "frame " << k;
    EXPECT_TRUE(log.empty()) << log.front();
    std::error_code ec;
    fs::remove_all(conf, ec);
}

TEST(OlaReceiver, ItsE131PluginReadsBackTheSacnFramesWeSent) {
    inOwnNamespace("OlaReceiver.ItsE131PluginReadsBackTheSacnFramesWeSent", receiveSacnThroughOla);
}

}  // namespace
}  // namespace tarvolin
