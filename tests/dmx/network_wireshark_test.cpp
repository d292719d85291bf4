// Our Art-Net and E1.31 packets as an independent decoder reads them: Wireshark's dissectors
// (through tshark) capture them on the loopback interface and must find the frames we sent. As
// root each test runs alone in a network namespace of its own, where no other program's packets
// reach its capture.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dmx/artnet_discovery.h"
#include "dmx/network_output.h"

// Sends frames over loopback while a tshark child captures them, then has tshark decode the
// capture file and compares the fields with frames computed afresh by frameNumber(). SetUp either
// starts the capture or, as root with unshare at hand, only marks the test as delegated; the test
// then reruns itself in a new namespace, where an environment variable tells SetUp to capture. So
// each test first asks ranInNamespace(), then sends, and calls stopCapture() before it reads the
// file.
extern char** environ;

namespace tarvolin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool haveTshark() {
    return std::system("command -v tshark >/dev/null 2>&1") == 0;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs tshark with `args`, its output into `out`. Returns its exit status.
int runTshark(const std::string& args, const fs::path& out) {
    // The line goes through the shell, so a display filter with spaces or && needs quotes of its
    // own inside `args`.
    const std::string command = "tshark " + args + " >" + out.string() + " 2>/dev/null";
    return std::system(command.c_str());
}

// One row per line, cut at tabs. An empty cell in the middle is kept, but an empty last one is
// lost (\"a\\t\" gives one cell), so callers check a row's size before indexing it.
std::vector<std::vector<std::string>> fieldRows(const fs::path& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> row;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, '\t'))
            row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// Two lowercase digits a byte, high half first (200 gives c8), to match the byte fields tshark
// prints. Byte n of a payload therefore starts at character 2 * n.
std::string hex(const std::uint8_t* data, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

// A pattern that can be rebuilt from k alone and differs from frame to frame: k = 0 starts 0, 3, 6
// and k = 1 starts 1, 5, 9. Values wrap at 256, so channel index 86 of frame 0 holds 258 - 256 =
// 2.
DmxUniverse frameNumber(int k) {
    DmxUniverse f{};
    for (int i = 0; i < kDmxChannels; ++i)
        f[i] = static_cast<std::uint8_t>(i * (k + 3) + k);
    return f;
}

// Set only for the rerun under unshare. Finding it keeps the child from delegating again, which
// would never end.
constexpr const char* kInNamespace = "TARVOLIN_TSHARK_NETNS";
constexpr std::uint16_t kMarkerPort = 9;  // discard

class WiresharkCheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTshark())
            GTEST_SKIP() << "tshark is not installed (test.sh installs it)";
        if (!std::getenv(kInNamespace) && geteuid() == 0 &&
            std::system("command -v unshare >/dev/null 2>&1") == 0) {
            // Nothing is started in this process: `pid` stays -1 and `dir` empty, which is what
            // lets TearDown pass over both.
            delegated = true;
            return;
        }
        if (std::getenv(kInNamespace)) {
            // A new network namespace starts with its loopback interface down, and nothing could
            // be sent or captured on it.
            ASSERT_EQ(std::system("ip link set lo up"), 0);
        }
        dir = fs::temp_directory_path() / ("tarvolin-tshark-" + std::to_string(getpid()));
        fs::create_directories(dir);
        capture = dir / "capture.pcapng";
        const std::string log = (dir / "tshark.log").string();
        // Only our two ports and the marker's on the loopback interface, and never longer than
        // 30 s. Each packet's port is also written to the log once it is in the file.
        const std::string filter =
            "udp port 6454 or udp port 5568 or udp port " + std::to_string(kMarkerPort);
        // -P prints packets even though -w writes them to a file, and -l flushes after each one,
        // so stopCapture() can see the marker in the log without delay.
        std::vector<std::string> args = {"tshark",         "-i", "lo",         "-f", filter,   "-w",
                                         capture.string(), "-P", "-l",         "-T", "fields", "-e",
                                         "udp.dstport",    "-a", "duration:30"};
        // These pointers reach into the strings of `args`, which must stay unchanged until the
        // spawn; the list ends with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // Errors and messages share the log with the packet lines, so one file shows both the
        // start of the capture and the marker. Only the first open truncates it.
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        ASSERT_EQ(posix_spawnp(&pid, "tshark", &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        const auto end = std::chrono::steady_clock::now() + 15s;
        // Frames sent before the capture is running would be missing from the file, so no test
        // body starts until tshark says so.
        while (readAll(log).find("Capture started") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "tshark did not start:\n"
                                                             << readAll(log);
            std::this_thread::sleep_for(50ms);
        }
    }
    void TearDown() override {
        // Ends the child also when an assertion left the test early; after a test's own
        // stopCapture() it does nothing, as `pid` is -1 by then.
        stopCapture();
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
    void stopCapture() {
        if (pid <= 0)
            return;
        // The capture takes packets in batches, at its own pace on a busy machine: markers go
        // out after ours until one is in the file, and so is all that was sent before it.
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kMarkerPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto end = std::chrono::steady_clock::now() + 15s;
        const std::string log = (dir / "tshark.log").string();
        // The newlines make the port match as a whole line, not as a 9 inside some other number or
        // message.
        while (readAll(log).find("\n" + std::to_string(kMarkerPort) + "\n") == std::string::npos &&
               std::chrono::steady_clock::now() < end) {
            sendto(fd, "m", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            std::this_thread::sleep_for(20ms);
        }
        close(fd);
        // SIGINT lets tshark finish its file and exit; waiting for it means the capture is
        // complete when the caller reads it.
        kill(pid, SIGINT);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    // Runs this test again in a namespace of its own; true when it did (the caller returns).
    bool ranInNamespace() {
        if (!delegated)
            return false;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string command = std::string("unshare -n env ") + kInNamespace + "=1 " + self +
                                    " --gtest_filter=" + test->test_suite_name() + "." +
                                    test->name();
        // Returns true even when the rerun failed: the body must not go on here, where no capture
        // is running.
        EXPECT_EQ(std::system(command.c_str()), 0) << "the namespace run failed (output above)";
        return true;
    }

    fs::path dir, capture;
    pid_t pid = -1;
    bool delegated = false;
};

TEST_F(WiresharkCheck, DecodesOurArtNetAndSacnFramesAsSent) {
    if (ranInNamespace())
        return;
    NetworkOutputs outputs;
    SacnSource source;
    source.cid = GenerateSacnCid();
    outputs.setSacnSource(source);
    std::vector<std::string> log;
    auto logTo = [&](const std::string& m) { log.push_back(m); };
    NetworkOutputConfig art, sacn;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, "127.0.0.1:291", art), "");
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Sacn, "127.0.0.1:7", sacn), "");
    ASSERT_EQ(outputs.add(art, logTo), "");
    ASSERT_EQ(outputs.add(sacn, logTo), "");
    constexpr int kFrames = 6;
    for (int k = 0; k < kFrames; ++k) {
        outputs.send(frameNumber(k));
        std::this_thread::sleep_for(5ms);
    }
    // Stopping sends the sACN termination packets counted below, so it has to come before the
    // capture ends.
    outputs.stop();
    stopCapture();
    EXPECT_TRUE(log.empty());

    const fs::path artRows = dir / "art.txt";
    ASSERT_EQ(
        runTshark("-r " + capture.string() +
                      " -Y artnet -T fields -e artnet.output.sequence -e artnet.output.universe"
                      " -e artnet.output.length -e dmx_chan.data_filter",
                  artRows),
        0);
    const auto art_ = fieldRows(artRows);
    ASSERT_EQ(art_.size(), static_cast<std::size_t>(kFrames));
    for (int k = 0; k < kFrames; ++k) {
        ASSERT_EQ(art_[k].size(), 4u);
        // Numbering starts at 1, since sequence 0 in Art-Net means that sequencing is not used.
        EXPECT_EQ(std::stoi(art_[k][0]), k + 1);
        // Base 0 lets stoi read the field whether tshark prints it as decimal or with 0x.
        EXPECT_EQ(std::stoi(art_[k][1], nullptr, 0), 291);  // net 1, sub-net 2, universe 3
        EXPECT_EQ(std::stoi(art_[k][2]), 512);
        const DmxUniverse f = frameNumber(k);
        EXPECT_EQ(art_[k][3], hex(f.data(), 512)) << "Art-Net frame " << k;
    }

    const fs::path acnRows = dir / "acn.txt";
    // The ACN heuristic and DMX decoding are switched on here, so the result does not hang on the
    // user's Wireshark preferences.
    ASSERT_EQ(runTshark("-r " + capture.string() +
                            " --enable-heuristic acn -o acn.dmx_enable:TRUE -Y acn -T fields"
                            " -e acn.dmx.universe -e acn.dmx.seq_number -e acn.dmx.options"
                            " -e acn.dmx.source_name -e udp.payload",
                        acnRows),
              0);
    const auto acn = fieldRows(acnRows);
    ASSERT_EQ(acn.size(), static_cast<std::size_t>(kFrames + 3));  // and three terminations
    for (std::size_t k = 0; k < acn.size(); ++k) {
        ASSERT_EQ(acn[k].size(), 5u);
        EXPECT_EQ(std::stoi(acn[k][0]), 7);
        // The sequence runs on through the terminations: frames take 1 to 6, terminations 7 to 9.
        // Only the latter carry option bit 0x40, stream terminated.
        EXPECT_EQ(std::stoi(acn[k][1]), static_cast<int>(k + 1));
        EXPECT_EQ(std::stoi(acn[k][2], nullptr, 0), k < kFrames ? 0 : 0x40) << k;
        EXPECT_EQ(acn[k][3], "Tarvolin");
        const std::string& payload = acn[k][4];
        // 125 bytes of headers, the start code and 512 channels make 638 bytes, or 1276 hex
        // characters. The channels begin at byte 126.
        ASSERT_EQ(payload.size(), 2u * 638);
        EXPECT_EQ(payload.substr(2 * 125, 2), "00");  // start code
        if (k < kFrames) {
            const DmxUniverse f = frameNumber(static_cast<int>(k));
            EXPECT_EQ(payload.substr(2 * 126), hex(f.data(), 512)) << "sACN frame " << k;
        }
    }
}

// The universe written as Net.Sub.Uni reaches the wire as its port-address, and our ArtPoll is
// one Wireshark knows. Values of their own, for runs on the shared loopback interface.
TEST_F(WiresharkCheck, DecodesOurArtPollAndANetSubUniUniverse) {
    if (ranInNamespace())
        return;
    NetworkOutputs outputs;
    NetworkOutputConfig art;
    // With a slash the number after the colon is the port and the universe follows: 5 * 256 + 9 *
    // 16 + 14 = 1438, or 0x59e, the value filtered for below.
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, "127.0.0.1:6454/5.9.14", art),
              "");
    ASSERT_EQ(outputs.add(art, nullptr), "");
    outputs.send(frameNumber(1));
    outputs.stop();
    ArtNetDiscoveryRequest poll;
    poll.listenPort = 0;
    // Only the poll that goes out matters here, so no time is spent listening for replies.
    poll.listen = std::chrono::milliseconds(0);
    ASSERT_EQ(DiscoverArtNetNodes(poll).error, "");
    stopCapture();

    const fs::path dmxRows = dir / "dmx.txt";
    ASSERT_EQ(runTshark("-r " + capture.string() +
                            " -Y 'artnet.output.universe == 0x59e' -T fields"
                            " -e artnet.output.universe -e udp.payload",
                        dmxRows),
              0);
    const auto dmx = fieldRows(dmxRows);
    ASSERT_EQ(dmx.size(), 1u);
    ASSERT_EQ(dmx[0].size(), 2u);
    EXPECT_EQ(std::stoi(dmx[0][0], nullptr, 0), 5 << 8 | 9 << 4 | 14);
    // The port-address travels low byte first at bytes 14 and 15 of the packet, so 0x059e reads
    // 9e05.
    EXPECT_EQ(dmx[0][1].substr(2 * 14, 4), "9e05");  // sub-net and universe, then the net

    const fs::path pollRows = dir / "poll.txt";
    ASSERT_EQ(runTshark("-r " + capture.string() +
                            " -Y 'artnet.poll && udp.dstport == 6454' -T fields"
                            " -e artnet.header.opcode -e artnet.header.protver"
                            " -e artnet.poll.talktome -e artnet.poll.diag_priority",
                        pollRows),
              0);
    const auto polls = fieldRows(pollRows);
    // More than one poll may be in the capture, so the count is only bounded from below and the
    // last one is examined.
    ASSERT_GE(polls.size(), 1u);
    ASSERT_EQ(polls.back().size(), 4u);
    EXPECT_EQ(std::stoi(polls.back()[0], nullptr, 0), 0x2000);
    EXPECT_EQ(std::stoi(polls.back()[1], nullptr, 0), 14);
    EXPECT_EQ(std::stoi(polls.back()[2], nullptr, 0), 0);
    EXPECT_EQ(std::stoi(polls.back()[3], nullptr, 0), 0);
}

}  // namespace
}  // namespace tarvolin
