// Our Art-Net as a real receiver takes it: the Open Lighting Architecture daemon, with only its
// Art-Net plugin, patched to a universe, inside a private network namespace; its own recorder
// reads the universe back and must see the frames we sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dmx/network_output.h"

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

// Runs inside the namespace: loopback up with a second address for the daemon (it ignores
// packets that come from its own address), a configuration with every plugin off but Art-Net.
void receiveThroughOla() {
    ASSERT_EQ(sh("ip link set lo up && ip addr add 127.0.0.2/8 dev lo"), 0);
    if (sh(std::string("id ") + kUser + " >/dev/null 2>&1") != 0) {
        ASSERT_EQ(sh(std::string("useradd -r -M -s /usr/sbin/nologin ") + kUser), 0);
    }
    const fs::path conf = fs::temp_directory_path() / ("tarvolin-ola-" + std::to_string(getpid()));
    fs::create_directories(conf);
    for (const char* plugin :
         {"dummy",   "e131",    "espnet",           "ftdidmx", "gpio",     "karate",    "kinet",
          "milinst", "opendmx", "openpixelcontrol", "osc",     "pathport", "renard",    "sandnet",
          "shownet", "spi",     "stageprofi",       "uartdmx", "usbdmx",   "usbserial", "dmx4linux",
          "nanoleaf"})
        std::ofstream(conf / ("ola-" + std::string(plugin) + ".conf")) << "enabled = false\n";
    std::ofstream(conf / "ola-artnet.conf")
        << "enabled = true\nip = 127.0.0.2\nuse_loopback = true\noutput_ports = 1\n";
    const std::string c = conf.string();
    ASSERT_EQ(sh("chown -R " + std::string(kUser) + " " + c), 0);
    ASSERT_EQ(sh("runuser -u " + std::string(kUser) + " -- timeout 60 olad -c " + c +
                 " --no-http --no-register-with-dns-sd >" + c + "/olad.log 2>&1 & echo $! >" + c +
                 "/olad.pid"),
              0);
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        up = sh("ola_dev_info >/dev/null 2>&1") == 0;
        if (!up)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(up) << "olad did not answer";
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
    // The daemon runs under runuser; find it by its own configuration folder and wait for it.
    sh("pkill -f 'olad -c " + c + "' ; for i in $(seq 50); do pgrep -f 'olad -c " + c +
       "' >/dev/null || break; sleep 0.1; done");

    const std::vector<std::string> frames = recordedFrames(conf / "show.txt");
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
    for (int k = 0; k < kFrames; ++k)
        EXPECT_EQ(frames[k], csv(frameNumber(k))) << "frame " << k;
    EXPECT_TRUE(log.empty());
    std::error_code ec;
    fs::remove_all(conf, ec);
}

TEST(OlaReceiver, ReadsBackTheArtNetFramesWeSent) {
    if (std::getenv(kInNamespace)) {
        receiveThroughOla();
        return;
    }
    if (!have("olad") || !have("ola_recorder") || !have("unshare"))
        GTEST_SKIP() << "the OLA daemon is not installed (test.sh installs it)";
    if (geteuid() != 0)
        GTEST_SKIP() << "a private network namespace needs root";
    // The same test again, alone, in a network namespace of its own: nothing reaches the
    // machine's real interfaces.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int status = sh(std::string("unshare -n env ") + kInNamespace + "=1 " + self +
                          " --gtest_filter=OlaReceiver.ReadsBackTheArtNetFramesWeSent");
    EXPECT_EQ(status, 0) << "the namespace run failed (its output is above)";
}

}  // namespace
}  // namespace tarvolin
