// tarvolin-cli run against a real Link peer: LinkHut (driven through its keys on standard input,
// its audio on a JACK server's dummy driver) in a network namespace this test creates, so Link's
// multicast never leaves the machine. LinkHut leads a session at 128 BPM before the run joins it.
// Follow: BPM III's channel pulses on the session's beats within 2 s; Lead: a 120 BPM click track
// brings LinkHut to 120 BPM. Needs root for the namespace
// and the packages scripts/setup.sh installs for tests; skipped otherwise. JACK servers share one
// registry of the machine, so these tests run one at a time (the network tests' lock).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "persistence/project_file.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

extern char** environ;

namespace tarvolin::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kInNamespace = "TARVOLIN_LINK_NETNS";
// Link lets the older of two sessions win, but decides by their random ids when they were started
// less than half a second apart.
constexpr auto kSessionTie = 600ms;
// A followed session's beat lights BPM III as long as a tapped beat does.
constexpr auto kSessionPulse = 92ms;

bool have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

pid_t spawn(std::vector<std::string> args, const fs::path& log, int stdinFd = -1) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits up to `grace` for the program to end by itself, then ends it.
void stop(pid_t& pid, std::chrono::milliseconds grace = 0ms) {
    if (pid <= 0)
        return;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + grace;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid = -1;
}

// LinkHut's last status row: "enabled | peers | quantum | start stop sync | tempo | beats | …".
struct HutRow {
    bool found = false;
    int peers = -1;
    double tempo = 0;
};
HutRow lastRow(const std::string& output) {
    HutRow row;
    std::size_t end = output.size();
    while (end > 0) {
        const std::size_t start = output.find_last_of("\r\n", end - 1);
        const std::string line = output.substr(start == std::string::npos ? 0 : start + 1,
                                               end - (start == std::string::npos ? 0 : start + 1));
        std::vector<std::string> cells;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, '|'))
            cells.push_back(cell);
        if (cells.size() >= 6 && (cells[0].find("yes") != std::string::npos)) {
            row.found = true;
            row.peers = std::atoi(cells[1].c_str());
            row.tempo = std::atof(cells[4].c_str());
            return row;
        }
        if (start == std::string::npos)
            break;
        end = start;
    }
    return row;
}

// Channel 1 of every frame the virtual interface was sent, with its time in microseconds.
struct Frame {
    std::int64_t micros;
    int channel1;
};
std::vector<Frame> framesOf(const fs::path& trace) {
    std::vector<Frame> frames;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream s(line);
        std::int64_t micros = 0;
        std::string serial, call, count, bytes;
        s >> micros >> serial >> call >> count >> bytes;
        if (call == "write" && count == "256" && bytes.size() >= 2)
            frames.push_back({micros, std::stoi(bytes.substr(0, 2), nullptr, 16)});
    }
    return frames;
}

// A pulse on channel 1: the unlit frame before it and its first lit frame, in microseconds.
struct Pulse {
    std::int64_t before;
    std::int64_t at;
};

// Where the beat of pulse `first` may lie for a grid of beats `spacing` apart on which every
// pulse from `first` on came from the first cycle that started at or after its beat: that cycle
// started before its frame was written, and the cycle of the unlit frame before started before
// the beat and at most `lateness` before that frame was written. No grid fits when low > high.
struct Phases {
    double low = -1e18;
    double high = 1e18;
};
Phases gridPhases(const std::vector<Pulse>& pulses, std::size_t first, double spacing,
                  double lateness) {
    Phases phases;
    for (std::size_t i = first; i < pulses.size(); ++i) {
        const double beat = static_cast<double>(i - first) * spacing;
        phases.low = std::max(phases.low, static_cast<double>(pulses[i].before) - lateness - beat);
        phases.high = std::min(phases.high, static_cast<double>(pulses[i].at) - beat);
    }
    return phases;
}

// The run's longest cycle in ms, from its start to the end of its output, as the run printed it.
double longestCycleMs(const std::string& out) {
    const std::size_t row = out.find("cycle time");
    const std::size_t max = row == std::string::npos ? row : out.find("max", row);
    return max == std::string::npos ? -1.0 : std::atof(out.c_str() + max + 3);
}

class LinkPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"LinkHut", "jackd", "jack_wait", "sox", "unshare", "ip"}) {
            if (!have(program))
                GTEST_SKIP() << program << " is not installed (test.sh installs it)";
        }
        if (!std::getenv(kInNamespace)) {
            if (geteuid() != 0)
                GTEST_SKIP() << "a network namespace of its own needs root";
            delegated = true;
            return;
        }
        // Loopback carries Link's multicast inside the namespace.
        ASSERT_EQ(std::system("ip link set lo up && ip link set lo multicast on && "
                              "ip route add 224.0.0.0/4 dev lo"),
                  0);
        dir = fs::temp_directory_path() / ("tarvolin-link-" + std::to_string(getpid()));
        fs::create_directories(dir);
        jackName = "tarvolin-link-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", jackName.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        jackd = spawn(
            {"jackd", "--no-realtime", "-n", jackName, "-d", "dummy", "-r", "48000", "-p", "1024"},
            dir / "jackd.log");
        ASSERT_GT(jackd, 0);
        // Asked again and again: a waiting client can lose its start-up race on a busy machine.
        const std::string check = "jack_wait -c -s " + jackName + " 2>/dev/null | grep -qx running";
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::system(check.c_str()) != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << readAll(dir / "jackd.log");
            std::this_thread::sleep_for(100ms);
        }
        int keys[2];
        ASSERT_EQ(pipe(keys), 0);
        hut = spawn({"LinkHut"}, dir / "linkhut.log", keys[0]);
        close(keys[0]);
        hutKeys = keys[1];
        ASSERT_GT(hut, 0);
        // The keys wait in the pipe until LinkHut reads them, however long it takes to start.
        press('a');  // enable Link
        ASSERT_TRUE(waitForHut([](const HutRow& row) { return row.found; })) << hutLogEnd();
        const auto enabled = std::chrono::steady_clock::now();
        // LinkHut adds 1 BPM to the tempo it shows; a key before that shows is lost.
        for (double bpm = 121; bpm <= 128; ++bpm) {
            press('e');
            ASSERT_TRUE(waitForHut([bpm](const HutRow& row) {
                return std::abs(row.tempo - bpm) < 0.01;
            })) << hutLogEnd();
        }
        // Link settles two sessions started within half a second of each other by their random
        // ids, and the younger one joins the older otherwise: LinkHut's 128 BPM must be older.
        std::this_thread::sleep_until(enabled + kSessionTie);
    }
    void TearDown() override {
        if (hutKeys >= 0) {
            press('q');
            close(hutKeys);
        }
        // A JACK client killed before it closes keeps the server from stopping for seconds.
        stop(hut, 3s);
        stop(jackd);
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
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
        EXPECT_EQ(std::system(command.c_str()), 0) << "the namespace run failed (output above)";
        return true;
    }
    void press(char key) { ASSERT_EQ(write(hutKeys, &key, 1), 1); }
    HutRow hutRow() { return lastRow(readAll(dir / "linkhut.log")); }
    // Its usage and last rows, for a failure's message.
    std::string hutLogEnd() {
        const std::string log = readAll(dir / "linkhut.log");
        return log.substr(0, 400) + "\n...\n" + log.substr(log.size() > 400 ? log.size() - 400 : 0);
    }
    // Polls LinkHut's status rows (it writes one every few milliseconds) until `ready` holds.
    template <typename Ready>
    bool waitForHut(Ready ready) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!ready(hutRow())) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // A project whose BPM III symptom (quality threshold `threshold`) lights channel 1.
    std::string project(float threshold) {
        SymptomTable table;
        {
            auto guard = table.lock();
            AddSymptom(*guard, 0, kBpmIII);
            guard->row(0).params[kSetting1] = threshold;
            guard->row(0).scene[0] = 255;
        }
        const std::string path = (dir / "link.tvl").string();
        EXPECT_TRUE(SaveProject(path, table, ProjectRecords{}));
        return path;
    }
    int run(const Args& args, std::string& out) {
        ::testing::internal::CaptureStdout();
        const int code = commandRun(args);
        out = ::testing::internal::GetCapturedStdout();
        return code;
    }

    bool delegated = false;
    fs::path dir;
    std::string jackName;
    pid_t jackd = -1, hut = -1;
    int hutKeys = -1;
};

TEST_F(LinkPeersTest, FollowPutsBpmIIIOnTheSessionsBeatsWithinTwoSeconds) {
    if (ranInNamespace())
        return;
    const fs::path trace = dir / "trace.txt";
    std::string out;
    ASSERT_EQ(run({"--seconds", "5", "--link", "follow", "--project", project(255), "--virtual-dmx",
                   "1", "--dmx-trace", trace.string(), "--home", (dir / "home").string()},
                  out),
              kExitOk);
    std::printf("%s", out.c_str());
    EXPECT_NE(out.find("Ableton Link: follow, 1 peers, 128.0 BPM"), std::string::npos) << out;

    // Silence gives the detection no quality, so every pulse is the session's.
    const std::vector<Frame> frames = framesOf(trace);
    ASSERT_GT(frames.size(), 200u);
    std::vector<Pulse> pulses;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].channel1 == 255 && frames[i - 1].channel1 == 0)
            pulses.push_back({frames[i - 1].micros, frames[i].micros});
    }
    ASSERT_GE(pulses.size(), 6u);
    EXPECT_LT(pulses.front().at - frames.front().micros, 2'000'000) << "followed only that late";

    // A frame is written within its cycle, so at most the run's longest cycle after the cycle
    // started; half a millisecond more for the back-to-back reads that map the engine's clock
    // onto Link's and for rounding to microseconds.
    const double longest = longestCycleMs(out);
    ASSERT_GT(longest, 0.0) << out;
    const double lateness = longest * 1000.0 + 500.0;
    constexpr double kBeat = 60e6 / 128.0;
    Phases grid = gridPhases(pulses, 0, kBeat, lateness);
    bool tail = false;
    if (grid.high < grid.low) {
        // Joining the session during a beat's pulse shows the rest of that pulse at once.
        grid = gridPhases(pulses, 1, kBeat, lateness);
        const double beat = static_cast<double>(pulses.front().at) + kBeat;
        const auto width = std::chrono::duration_cast<std::chrono::microseconds>(kSessionPulse);
        grid.low = std::max(grid.low, beat - static_cast<double>(width.count()) - lateness);
        grid.high = std::min(grid.high, beat);
        tail = true;
    }
    std::string seen;
    for (const Pulse& p : pulses)
        seen += std::to_string(p.before - frames.front().micros) + ".." +
                std::to_string(p.at - frames.front().micros) + " us\n";
    EXPECT_LE(grid.low, grid.high)
        << "no grid of beats 468.75 ms apart has every pulse in the first cycle after its beat; "
           "pulses (unlit frame before .. first lit frame):\n"
        << seen;
    double worst = 0;
    for (std::size_t n = tail ? 2 : 1; n < pulses.size(); ++n)
        worst =
            std::max(worst, std::abs(static_cast<double>(pulses[n].at - pulses[n - 1].at) - kBeat));
    std::printf(
        "first pulse after %.0f ms%s; pulses: %zu, worst distance from 468.75 ms: %.2f ms, "
        "grid room %.2f ms, longest cycle %.3f ms\n",
        static_cast<double>(pulses.front().at - frames.front().micros) / 1000.0,
        tail ? " (the rest of a pulse)" : "", pulses.size(), worst / 1000.0,
        (grid.high - grid.low) / 1000.0, longest);
}

TEST_F(LinkPeersTest, LeadBringsThePeerToTheClickTracksTempo) {
    if (ranInNamespace())
        return;
    // Short low thumps every 500 ms: 120 BPM in BPM III's bass band.
    const fs::path click = dir / "click.wav";
    ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 -b 16 " + click.string() +
                           " synth 0.06 sine 70 pad 0 0.44 repeat 19 vol 0.9")
                              .c_str()),
              0);
    std::string out;
    ASSERT_EQ(run({"--seconds", "8", "--link", "lead", "--project", project(5), "--audio-file",
                   click.string(), "--home", (dir / "home").string()},
                  out),
              kExitOk);
    std::printf("%s", out.c_str());
    EXPECT_NE(out.find("Ableton Link: lead, 1 peers, 120.0 BPM"), std::string::npos) << out;
    std::this_thread::sleep_for(200ms);
    const HutRow row = hutRow();
    ASSERT_TRUE(row.found) << hutLogEnd();
    // From the 128 BPM LinkHut started the session with.
    EXPECT_NEAR(row.tempo, 120.0, 0.5) << hutLogEnd();
    std::printf("LinkHut's tempo: %.2f\n", row.tempo);
}

}  // namespace
}  // namespace tarvolin::cli
