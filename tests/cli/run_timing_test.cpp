// The timings tarvolin-cli run prints: with USB output off every cycle waits period - 10 ms where
// it would send, and the run says so, so its output time of about 10 ms is not read as work. A
// virtual interface takes the frames at once and no cycle waits. (Test machines have no USB-DMX512
// interface plugged in, so the run without virtual interfaces has USB output off.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_args.h"
#include "commands.h"
#include "common/cli_command.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin::cli {
namespace {

using tarvolin::testing::examplesFolder;
using tarvolin::testing::ScratchFolder;

// The number after `label` in `text`, or -1.
long long numberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + label.size());
}

TEST(RunTiming, CyclesWithoutUsbOutputAreCountedAsWaiting) {
    struct Case {
        Args extra;
        bool waits;
    };
    const Case cases[] = {{{}, true}, {{"--virtual-dmx", "1"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waits);
        ScratchFolder home;
        Args args{"--seconds", "1",        "--audio-file", examplesFolder() + "/demo-track.wav",
                  "--home",    home.path()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto [code, out, err] = tarvolin::testing::runCapturingOutput(commandRun, args);
        ASSERT_EQ(code, kExitOk) << err;
        const long long cycles = numberAfter(out, "cycles: ");
        ASSERT_GT(cycles, 0) << out;
        const std::string line = "USB output off: " + std::to_string(cycles) + " of " +
                                 std::to_string(cycles) +
                                 " cycles waited 10 ms in place of the frame send\n";
        EXPECT_EQ(out.find(line) != std::string::npos, c.waits) << out;
        EXPECT_EQ(out.find("USB output off:") != std::string::npos, c.waits) << out;
    }
}

}  // namespace
}  // namespace tarvolin::cli
