// tarvolin-cli run against a real Link peer: LinkHut (driven through its keys on standard input,
// its audio on a JACK server's dummy driver) in a network namespace this test creates, so Link's
// multicast never leaves the machine. Follow: BPM III's channel pulses on LinkHut's 128 BPM beats
// within 2 s; Lead: a 120 BPM click track brings LinkHut to 120 BPM. Needs root for the namespace
// and the packages scripts/setup.sh installs for tests; skipped otherwise. JACK servers share one
// registry of the machine, so these tests run one at a time (the network tests' lock).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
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

void stop(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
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
        std::this_thread::sleep_for(300ms);
        press('a');  // enable Link
    }
    void TearDown() override {
        if (hutKeys >= 0) {
            press('q');
            close(hutKeys);
        }
        stop(hut);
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
    void press(char key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            ASSERT_EQ(write(hutKeys, &key, 1), 1);
            std::this_thread::sleep_for(30ms);
        }
    }
    HutRow hutRow() { return lastRow(readAll(dir / "linkhut.log")); }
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
    press('e', 8);  // 120 -> 128 BPM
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
    std::vector<std::int64_t> onsets;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].channel1 == 255 && frames[i - 1].channel1 == 0)
            onsets.push_back(frames[i].micros);
    }
    ASSERT_GE(onsets.size(), 6u);
    EXPECT_LT(onsets.front() - frames.front().micros, 2'000'000) << "followed only that late";
    std::int64_t worst = 0;
    for (std::size_t n = 1; n < onsets.size(); ++n) {
        const std::int64_t interval = onsets[n] - onsets[n - 1];
        worst = std::max(worst, std::abs(interval - 468'750));
        EXPECT_NEAR(static_cast<double>(interval), 468'750.0, 20'000.0) << "pulse " << n;
    }
    std::printf("first pulse after %.0f ms; pulses: %zu, worst distance from 468.75 ms: %.2f ms\n",
                static_cast<double>(onsets.front() - frames.front().micros) / 1000.0, onsets.size(),
                static_cast<double>(worst) / 1000.0);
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
    std::this_thread::sleep_for(200ms);
    const HutRow row = hutRow();
    ASSERT_TRUE(row.found) << readAll(dir / "linkhut.log").substr(0, 2000);
    EXPECT_NEAR(row.tempo, 120.0, 0.5);
    std::printf("LinkHut's tempo: %.2f\n", row.tempo);
}

}  // namespace
}  // namespace tarvolin::cli
