// `tarvolin-cli run` with a project driving its outputs: a Submaster at level 200 on channel 1
// must reach a virtual USB-DMX512 interface (its trace) and an Art-Net receiver on the loopback
// interface, and a sound file can stand in for the sound card.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sndfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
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

namespace tarvolin::cli {
namespace {

namespace fs = std::filesystem;

// Runs the `run` and `render` commands in-process on a freshly saved project and checks what comes
// out: the trace of a virtual interface, Art-Net datagrams, the analysis CSV, exit codes and error
// text. run() adds the home folder and project to a test's arguments and leaves the captured
// output in `out` and `err`; the next run() overwrites both, so a test reads them in between.
// receiveArtNetDuring() owns its socket and thread and hands its address to a callback, which
// starts the command under test.
class RunWithOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("run_outputs_" + std::to_string(getpid()));
        fs::create_directories(dir);
        ASSERT_TRUE(tarvolin::testing::saveSubmasterProject((dir / "show.tvl").string()));
    }
    void TearDown() override { fs::remove_all(dir); }

    int run(Args args) {
        const tarvolin::testing::CommandOutcome outcome = tarvolin::testing::runCapturingOutput(
            commandRun, tarvolin::testing::withHomeAndProject(std::move(args), dir));
        out = outcome.out;
        err = outcome.err;
        return outcome.code;
    }

    fs::path dir;
    std::string out, err;
};

TEST_F(RunWithOutputs, TheProjectReachesAVirtualInterface) {
    const std::string trace = (dir / "trace.txt").string();
    ASSERT_EQ(run({"--seconds", "1", "--virtual-dmx", "1", "--dmx-trace", trace}), kExitOk) << err;
    std::ifstream in(trace);
    std::string line;
    int frames = 0;
    std::string sample;
    while (std::getline(in, line)) {
        // Kept for the failure message only: the start of the first few 256-byte writes whatever
        // their level, so a wrong level shows up there. It stops growing at 400 characters.
        if (sample.size() < 400 && line.find(" write 256 ") != std::string::npos)
            sample += line.substr(0, 60) + "\n";
        // The channels of a 20 ms frame, written after the start code: channel 1 at 200.
        if (line.find(" VDMX0001 write 256 c8") != std::string::npos)
            ++frames;
    }
    // One second at 20 ms a frame is about 50 frames; 30 leaves room for the start and for a slow
    // machine.
    EXPECT_GT(frames, 30) << "frames with channel 1 at 200 in one second; the trace has:\n"
                          << sample;
}

// Receives Art-Net on the loopback interface while `work` runs, handing it the receiver's
// --artnet value (a port of its own, so checkouts testing side by side never share one); returns
// the packets of 512 channels and how many of them had channel 1 at 200.
std::pair<int, int> receiveArtNetDuring(const std::function<void(const std::string&)>& work) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t length = sizeof addr;
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    const std::string target = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/0";
    // Without this timeout recv() would block for good once the sender stops, and the thread could
    // not see `done`.
    timeval timeout{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // A render sends faster than real time: room for all of its packets.
    const int buffer = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    std::atomic<bool> done{false};
    std::atomic<int> packets{0}, withLevel{0};
    std::thread receiver([&] {
        // Larger than the 530 bytes looked for, so a longer datagram cut to the buffer's size
        // reads as 600 and is not counted.
        unsigned char data[600];
        for (;;) {
            const ssize_t n = recv(fd, data, sizeof data, 0);
            // Leaves only when nothing arrived for 200 ms and the work is over, so packets still
            // queued when `done` is set are counted first.
            if (n < 0 && done)
                break;
            // An 18-byte ArtDmx header and 512 channels, which puts channel 1 at data[18].
            if (n == 530) {
                ++packets;
                if (data[18] == 200)
                    ++withLevel;
            }
        }
    });
    work(target);
    done = true;
    receiver.join();
    close(fd);
    return {packets.load(), withLevel.load()};
}

TEST_F(RunWithOutputs, ARenderSendsEveryCycleToTheReceiver) {
    const std::string wav = (dir / "silence.wav").string();
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // 22050 samples at 22050 Hz last one second; with a cycle every 20 ms and both ends counted,
    // the render makes 1000 / 20 + 1 = 51.
    std::vector<short> silence(22050, 0);
    sf_writef_short(f, silence.data(), 22050);
    // Closing completes the WAV header, so it comes before the render opens the file.
    sf_close(f);
    int code = -1;
    const auto [packets, withLevel] = receiveArtNetDuring([&](const std::string& receiver) {
        ::testing::internal::CaptureStderr();
        code = commandRender(
            {"--project", (dir / "show.tvl").string(), "--audio", wav, "--artnet", receiver});
        err = ::testing::internal::GetCapturedStderr();
    });
    ASSERT_EQ(code, kExitOk) << err;
    EXPECT_EQ(packets, 51);  // cycles at 0, 20, …, 1000 ms
    EXPECT_EQ(withLevel, 51);
}

TEST_F(RunWithOutputs, TheProjectReachesAnArtNetReceiver) {
    int code = -1;
    const auto [packets, withLevel] = receiveArtNetDuring([&](const std::string& receiver) {
        code = run({"--seconds", "1", "--artnet", receiver});
    });
    ASSERT_EQ(code, kExitOk) << err;
    // A live run is paced by the clock, so its count is only bounded from below. Without this
    // bound the equality that follows would also hold for no packets at all.
    EXPECT_GT(packets, 30);
    EXPECT_EQ(withLevel, packets);
}

TEST_F(RunWithOutputs, ASoundFileStandsInForTheSoundCard) {
    const std::string wav = (dir / "tone.wav").string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<short> samples(44100 * 2);
    // i / 2 is an integer division giving the frame: samples 0 and 1 share frame 0, samples 2 and
    // 3 frame 1, so left and right carry the same 440 Hz tone.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 440 * (i / 2) / 44100.0));
    sf_writef_short(f, samples.data(), 44100);
    sf_close(f);
    const std::string csv = (dir / "analysis.csv").string();
    EXPECT_EQ(run({"--seconds", "1", "--audio-file", wav, "--analysis", csv}), kExitOk) << err;
    EXPECT_NE(out.find("cycles:"), std::string::npos);
    // The live analysis, a row per cycle with the columns of a render, hears the file.
    std::ifstream in(csv);
    std::string header, line;
    std::getline(in, header);
    EXPECT_EQ(header.rfind("cycle,t_ms,bass,mid,high,volume,", 0), 0u) << header;
    EXPECT_NE(header.find(",bpm3Quality,slot1"), std::string::npos) << header;
    int rows = 0, loud = 0;
    while (std::getline(in, line)) {
        ++rows;
        std::stringstream cells(line);
        std::string cell;
        // Counting from 0, column 5 is the volume of the header checked above; the cells after it
        // are left unread.
        for (int column = 0; column <= 5 && std::getline(cells, cell, ','); ++column) {
            if (column == 5 && std::stod(cell) > 10.0)
                ++loud;
        }
    }
    EXPECT_GT(rows, 40);
    EXPECT_GT(loud, rows / 2);
    EXPECT_EQ(run({"--seconds", "1", "--audio-file", (dir / "missing.wav").string()}), kExitUsage);
    EXPECT_NE(err.find("missing.wav"), std::string::npos) << err;
    // With no slash the number after the colon is the universe, not a port, and 99999 does not fit
    // the 15 bits of an Art-Net port-address.
    EXPECT_EQ(run({"--seconds", "1", "--artnet", "10.0.0.1:99999"}), kExitUsage);
    EXPECT_NE(err.find("0..32767"), std::string::npos) << err;
}

TEST_F(RunWithOutputs, AMalformedReceiverStopsTheRunWithTheValueQuoted) {
    const std::vector<const char*> receivers{"127.0.0.1:6454:1", "10.0.0.1:0/1", "[::1"};
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"--artnet", receivers},
        {"--sacn", receivers},
        {"--ola", {"x", "-1", "127.0.0.1/1", "1:2"}},
    };
    for (const auto& [option, values] : cases) {
        for (const char* value : values) {
            EXPECT_EQ(run({"--seconds", "1", option, value}), kExitUsage) << option << value;
            EXPECT_NE(err.find(std::string("'") + value + "'"), std::string::npos) << err;
            // A successful run prints this summary, so its absence shows that the command stopped
            // at the bad value.
            EXPECT_EQ(out.find("cycles:"), std::string::npos) << out;
        }
    }
    EXPECT_EQ(commandRender({"--project", (dir / "show.tvl").string(), "--artnet", "a:1:2"}),
              kExitUsage);
    ::testing::internal::CaptureStderr();
    // The sound file does not exist either, yet the message has to name --ola: an audio error must
    // not hide the bad output value.
    EXPECT_EQ(commandRender({"--project", (dir / "show.tvl").string(), "--audio",
                             (dir / "none.wav").string(), "--ola", "one"}),
              kExitUsage);
    const std::string renderErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(renderErr.find("option --ola: the OLA universe must be 0..2147483647, not 'one'"),
              std::string::npos)
        << renderErr;
}

}  // namespace
}  // namespace tarvolin::cli
