// tarvolin-cli run receives DMX IN as the desktop program does: a virtual interface after the
// outputs is fed packets, and the symptoms that play received DMX show them in the frames OUT 1
// sends, as the trace records them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "common/cli_command.h"
#include "persistence/project_file.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace tarvolin::cli {
namespace {

namespace fs = std::filesystem;

// The 256 channels of each frame OUT 1 (VDMX0001) was written, in hexadecimal, channel 1 first.
std::vector<std::string> out1Frames(const fs::path& trace) {
    std::vector<std::string> frames;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string us, serial, call, count, channels;
        if (words >> us >> serial >> call >> count >> channels && serial == "VDMX0001" &&
            call == "write" && count == "256" && channels.size() == 512)
            frames.push_back(channels);
    }
    return frames;
}

int channel(const std::string& frame, int n) {
    return std::stoi(frame.substr(static_cast<std::size_t>(n - 1) * 2, 2), nullptr, 16);
}

class RunDmxInput : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("run_dmx_in_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Channel 7 follows received slot 4 ("External DMX IN" at its own value); a Submaster
        // at full aimed at "DMX IN" plays the received frame as its scene.
        SymptomTable table;
        {
            auto t = table.lock();
            AddSymptom(*t, 0, kExternalDmxIn);
            t->entry(1).params[kSetting1] = 3;
            t->entry(1).params[kSetting2] = 50;
            t->entry(1).scene[6] = 255;
            t->entry(1).targetName = "7";
            AddSymptom(*t, 1, kSubmaster);
            t->entry(2).params[kSetting1] = 255;
            t->entry(2).targetName = "DMX IN";
        }
        ASSERT_TRUE(SaveProject((dir / "show.tvl").string(), table, ProjectRecords{}));
    }
    void TearDown() override { fs::remove_all(dir); }

    int run(Args args) {
        const tarvolin::testing::CommandOutcome outcome = tarvolin::testing::runCapturingOutput(
            commandRun, tarvolin::testing::withHomeAndProject(std::move(args), dir));
        err = outcome.err;
        return outcome.code;
    }
    std::string write(const char* name, const std::string& text) {
        const fs::path path = dir / name;
        std::ofstream(path) << text;
        return path.string();
    }

    fs::path dir;
    std::string err;
};

TEST_F(RunDmxInput, ReceivedFramesReachTheOutput) {
    // The 24 slots received by default; slot 4 = 120, slot 10 = 77, slot 24 = 5.
    const std::string packets =
        write("in.txt", "0 0 0 120 0 0 0 0 0 77 0 0 0 0 0 0 0 0 0 0 0 0 0 5\n");
    const fs::path trace = dir / "trace.txt";
    ASSERT_EQ(run({"--seconds", "1", "--period", "20", "--virtual-dmx", "2", "--virtual-dmx-in",
                   packets, "--dmx-trace", trace.string()}),
              kExitOk)
        << err;
    const std::vector<std::string> frames = out1Frames(trace);
    ASSERT_GT(frames.size(), 10u) << err;
    EXPECT_EQ(channel(frames.front(), 7), 0) << "nothing received before the first cycle";
    const std::string& last = frames.back();
    EXPECT_EQ(channel(last, 7), 120);
    EXPECT_EQ(channel(last, 4), 120);
    EXPECT_EQ(channel(last, 10), 77);
    EXPECT_EQ(channel(last, 24), 5);
    EXPECT_EQ(channel(last, 25), 0);
}

TEST_F(RunDmxInput, TheInputNeedsAFreeVirtualInterfaceAndPacketsOfSlotValues) {
    const std::string good = write("good.txt", "1 2 3\n");
    struct Case {
        Args args;
        const char* said;
    };
    const Case cases[] = {
        {{"--virtual-dmx-in", good}, "--virtual-dmx-in needs a virtual interface"},
        {{"--virtual-dmx", "2", "--out2", "--virtual-dmx-in", good}, "(--virtual-dmx 3)"},
        {{"--virtual-dmx", "2", "--virtual-dmx-in", write("bad.txt", "1 2\n3 256\n")},
         "bad.txt, line 2: a packet is up to 512 slot values 0 to 255, not '256'"},
        {{"--virtual-dmx", "2", "--virtual-dmx-in", (dir / "none.txt").string()},
         "cannot read the DMX IN packets"},
    };
    for (const Case& c : cases) {
        Args args{"--seconds", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run(args), kExitUsage) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace tarvolin::cli
