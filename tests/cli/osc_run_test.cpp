// tarvolin-cli run under remote control: liblo's oscsend drives RUN and Stop, Blackout, a DJ
// button and "Beat / Start" and the virtual interface's trace shows the frames change; damaged
// and foreign OSC changes nothing and is counted; oscdump receives our beats at the rate of a
// click track the run plays. Every port is a free one on the loopback interface.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "common/cli_command.h"
#include "persistence/project_file.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

extern char** environ;

namespace tarvolin::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A UDP port nobody uses on 127.0.0.1 at this moment.
int freeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

void sendRaw(int port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    close(fd);
}

// One frame of the trace: its time and its channels.
struct Frame {
    long long us = 0;
    std::string channels;  // hexadecimal, channel 1 first
    int channel(int n) const {
        return std::stoi(channels.substr(static_cast<std::size_t>(n - 1) * 2, 2), nullptr, 16);
    }
};

std::vector<Frame> readFrames(const std::string& trace) {
    std::vector<Frame> frames;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Frame f;
        std::string serial, call, count;
        if (words >> f.us >> serial >> call >> count >> f.channels && call == "write" &&
            count == "256" && f.channels.size() == 512)
            frames.push_back(f);
    }
    return frames;
}

class OscRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("osc_run_" + std::to_string(getpid()));
        fs::create_directories(dir);
        trace = (dir / "trace.txt").string();
        // Channel 1 at 200 (a Submaster), channel 3 on BPM III's beats, DJ button 1 a scene
        // with channel 2 at 33.
        SymptomTable table;
        tarvolin::testing::addSubmasterOnChannel1(table);
        {
            auto t = table.lock();
            AddSymptom(*t, 1, kBpmIII);
            t->entry(2).scene[2] = 255;
            t->entry(2).targetName = "3";
        }
        ProjectRecords records;
        records.djButtons[0].content = kDjScene;
        records.djButtons[0].fileName = "two.sc";
        records.djButtons[0].scene[1] = 33;
        ASSERT_TRUE(SaveProject((dir / "show.tvl").string(), table, records));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs `tarvolin-cli run` with `args` on another thread while `drive` runs on this one.
    int runWhile(Args args, const std::function<void()>& drive) {
        args = tarvolin::testing::withHomeAndProject(std::move(args), dir);
        int code = -1;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        std::thread run([&] { code = commandRun(args); });
        const auto start = std::chrono::steady_clock::now();
        drive();
        driveSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.join();
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }

    // Waits until a frame after the first `after` ones meets `wanted` (which is given the
    // frame before it too); its index, or -1.
    int waitForFrame(std::size_t after,
                     const std::function<bool(const Frame&, const Frame&)>& wanted) {
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < end) {
            const std::vector<Frame> frames = readFrames(trace);
            for (std::size_t i = std::max<std::size_t>(after, 1); i < frames.size(); ++i)
                if (wanted(frames[i], frames[i - 1]))
                    return static_cast<int>(i);
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    void oscsend(int port, const std::string& message) {
        const std::string command = "oscsend 127.0.0.1 " + std::to_string(port) + " " + message;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    fs::path dir;
    std::string trace;
    std::string out, err;
    double driveSeconds = 0;
};

TEST_F(OscRun, OscsendDrivesTheShowAndDamagedMessagesChangeNothing) {
    const int port = freeUdpPort();
    std::vector<int> at;  // the frames where each step showed
    const auto drive = [&] {
        auto step = [&](const std::function<bool(const Frame&)>& wanted) {
            const std::size_t after = at.empty() ? 0 : static_cast<std::size_t>(at.back()) + 1;
            at.push_back(
                waitForFrame(after, [&](const Frame& f, const Frame&) { return wanted(f); }));
            return at.back() >= 0;
        };
        // The cycle runs (and receives) once frames come.
        if (!step([](const Frame& f) { return f.channel(1) == 200; }))
            return;
        // Wrong types, foreign and out-of-range addresses, and datagrams that are no OSC: the
        // address cut off, the type tags without their argument, a bundle element too long.
        oscsend(port, "/tarvolin/blackout s on");
        oscsend(port, "/tarvolin/blackout fi 1.0 1");
        oscsend(port, "/tarvolin/lights i 1");
        oscsend(port, "/tarvolin/dj/25");
        oscsend(port, "/tarvolin/symptom/9/mute i 1");
        sendRaw(port, std::string("/tarvolin/blacko", 16));
        sendRaw(port, std::string("/tarvolin/blackout\0\0,i\0\0", 24));
        sendRaw(port,
                std::string("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x40/tarvolin/stop\0\0,\0\0\0", 40));
        // DJ button 1 on: every frame until it shows is as before.
        oscsend(port, "/tarvolin/dj/1 i 1");
        if (!step([](const Frame& f) { return f.channel(2) == 33; }))
            return;
        oscsend(port, "/tarvolin/blackout i 1");
        if (!step([](const Frame& f) { return f.channel(1) == 0 && f.channel(2) == 0; }))
            return;
        oscsend(port, "/tarvolin/blackout i 0");
        if (!step([](const Frame& f) { return f.channel(1) == 200; }))
            return;
        // Stopped, the cycle sends nothing until it runs again.
        oscsend(port, "/tarvolin/stop");
        std::this_thread::sleep_for(400ms);
        oscsend(port, "/tarvolin/run");
        at.push_back(waitForFrame(
            static_cast<std::size_t>(at.back()) + 1,
            [](const Frame& f, const Frame& before) { return f.us - before.us >= 300000; }));
        if (at.back() < 0)
            return;
        // Taps 0.3 s apart: BPM III beats on channel 3.
        for (int tap = 0; tap < 4; ++tap) {
            oscsend(port, "/tarvolin/tap");
            std::this_thread::sleep_for(300ms);
        }
        step([](const Frame& f) { return f.channel(3) == 255; });
    };
    const int code = runWhile({"--seconds", "6", "--period", "20", "--virtual-dmx", "1",
                               "--dmx-trace", trace, "--osc", std::to_string(port)},
                              drive);
    ASSERT_EQ(code, kExitOk) << err;
    ASSERT_EQ(at.size(), 6u) << err << out << readFrames(trace).back().channels.substr(0, 8);
    for (int i : at)
        ASSERT_GE(i, 0) << "a step never showed in the trace; " << err;

    const std::vector<Frame> frames = readFrames(trace);
    // Until DJ button 1 showed, nothing the damaged messages asked for happened.
    for (int i = at[0]; i < at[1]; ++i) {
        EXPECT_EQ(frames[static_cast<std::size_t>(i)].channel(1), 200) << i;
        EXPECT_EQ(frames[static_cast<std::size_t>(i)].channel(2), 0) << i;
    }
    // Stop made the one pause of the frames, as long as the wait before RUN.
    for (int i = at[0] + 1; i < static_cast<int>(frames.size()); ++i) {
        const long long gap =
            frames[static_cast<std::size_t>(i)].us - frames[static_cast<std::size_t>(i - 1)].us;
        if (i != at[4]) {
            EXPECT_LT(gap, 200000) << i;
        }
    }
    // No beats before the taps: the run hears silence.
    for (int i = 0; i < at[4]; ++i)
        EXPECT_EQ(frames[static_cast<std::size_t>(i)].channel(3), 0) << i;
    // Eight damaged or foreign messages, counted and ignored.
    EXPECT_NE(out.find("OSC: 17 received, 8 ignored"), std::string::npos) << out;
    std::printf("%s(driven for %.1f s)\n", out.c_str(), driveSeconds);
}

// A child process whose standard output goes to a file; ended by its id.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { stop(); }
    // Whether it still runs.
    bool running() {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }
    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// 120 BPM: a short 80 Hz burst every half second, at the analysis' rate.
void writeClickTrack(const std::string& path, int seconds) {
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<short> samples(static_cast<std::size_t>(22050 * seconds), 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t inBeat = i % 11025;
        if (inBeat < 1102)
            samples[i] =
                static_cast<short>(29000.0 * std::sin(2.0 * M_PI * 80.0 * inBeat / 22050.0));
    }
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
}

TEST_F(OscRun, OscdumpReceivesTheBeatsOfAClickTrack) {
    const std::string wav = (dir / "click.wav").string();
    writeClickTrack(wav, 8);
    const std::string dump = (dir / "dump.txt").string();
    int port = 0;
    std::unique_ptr<Child> oscdump;
    for (int attempt = 0; attempt < 3 && !oscdump; ++attempt) {
        port = freeUdpPort();
        oscdump = std::make_unique<Child>(
            std::vector<std::string>{"oscdump", "-L", std::to_string(port)}, dump);
        std::this_thread::sleep_for(200ms);
        if (!oscdump->running())
            oscdump.reset();  // the port was taken meanwhile
    }
    ASSERT_TRUE(oscdump) << "oscdump does not start";
    const int code = runWhile(
        {"--seconds", "6", "--audio-file", wav, "--osc-out", "127.0.0.1:" + std::to_string(port)},
        [] {});
    std::this_thread::sleep_for(100ms);
    oscdump->stop();
    ASSERT_EQ(code, kExitOk) << err;

    // oscdump stamps each message with the time it arrived.
    std::vector<double> beats;
    int tempos = 0, levels = 0;
    double lastTempo = 0;
    std::ifstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string stamp, address, type;
        float value = 0;
        if (!(words >> stamp >> address))
            continue;
        const std::size_t dot = stamp.find('.');
        const double seconds = std::stoul(stamp.substr(0, dot), nullptr, 16) +
                               std::stoul(stamp.substr(dot + 1), nullptr, 16) / 4294967296.0;
        if (address == "/tarvolin/beat")
            beats.push_back(seconds);
        if (address == "/tarvolin/bpm" && words >> type >> value) {
            ++tempos;
            lastTempo = value;
        }
        if (address == "/tarvolin/level/bass")
            ++levels;
    }
    ASSERT_GE(beats.size(), 7u) << "beats in 6 s of 120 BPM";
    // After BPM III locked (its first two seconds), every beat half a second after the last
    // within two cycles; the median within one. Both beats of an interval count only after the
    // lock: depending on where the file starts against the cycle's phase, BPM III still moves
    // its phase then, and the interval into the first beat after the two seconds is up to
    // 40 ms long.
    std::vector<double> intervals;
    for (std::size_t i = 1; i < beats.size(); ++i)
        if (beats[i - 1] - beats.front() >= 2.0)
            intervals.push_back(beats[i] - beats[i - 1]);
    ASSERT_GE(intervals.size(), 5u);
    for (double interval : intervals)
        EXPECT_NEAR(interval, 0.5, 0.045);
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    EXPECT_NEAR(intervals[intervals.size() / 2], 0.5, 0.02);
    EXPECT_EQ(lastTempo, 120.0f);
    EXPECT_NEAR(tempos, 6, 1) << "once a second";
    EXPECT_LE(levels, 6 * 25 + 1) << "at most 25 a second";
    EXPECT_GE(levels, 6 * 20);
    std::printf("%s", out.c_str());
}

// Set in the test's own network namespace, where a lookup asks no name server outside.
constexpr const char* kLookupInNamespace = "TARVOLIN_OSC_LOOKUP_NETNS";

// A receiver whose name does not resolve is told of once, named and with the reason, while the
// run goes on (the sending thread keeps looking it up). In a network namespace of its own: there
// the name server is out of reach at once, instead of being asked, or taking its time to answer.
TEST_F(OscRun, AReceiverNotFoundIsToldOnceAndTheRunGoesOn) {
    if (!std::getenv(kLookupInNamespace)) {
        if (geteuid() != 0 || std::system("command -v unshare >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "a private network namespace needs root and unshare";
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        EXPECT_EQ(std::system((std::string("unshare -n env ") + kLookupInNamespace + "=1 " + self +
                               " --gtest_filter=OscRun.AReceiverNotFoundIsToldOnceAndTheRunGoesOn")
                                  .c_str()),
                  0)
            << "the namespace run failed (its output is above)";
        return;
    }
    const int code = runWhile({"--seconds", "1", "--osc-out", "beats.invalid:9000"}, [] {});
    ASSERT_EQ(code, kExitOk) << err;
    const std::string told = "tarvolin-cli run: OSC: cannot find the address of 'beats.invalid': ";
    const std::size_t at = err.find(told);
    ASSERT_NE(at, std::string::npos) << err;
    const std::size_t end = err.find('\n', at);
    const std::string line = err.substr(at, end - at);
    EXPECT_GT(line.size(), told.size() + std::string("; trying again").size()) << "no reason";
    EXPECT_TRUE(line.ends_with("; trying again")) << line;
    EXPECT_EQ(err.find(told, at + 1), std::string::npos) << "told at every lookup:\n" << err;
    EXPECT_NE(out.find("cycles: "), std::string::npos) << out;
    EXPECT_EQ(out.find("cycles: 0,"), std::string::npos) << out;
}

TEST_F(OscRun, MalformedOscOptionsExitWithTheValueQuoted) {
    for (const Args& args : {Args{"--osc", "eighty"}, Args{"--osc", "70000"}, Args{"--osc", "-1"},
                             Args{"--osc-out", "localhost"}, Args{"--osc-out", "host:0"},
                             Args{"--osc-out", ":9000"}, Args{"--osc-out", "host:port"}}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(commandRun(args), kExitUsage);
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find("'" + args[1] + "'"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tarvolin::cli
