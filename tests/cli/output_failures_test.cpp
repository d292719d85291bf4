// Output files of the command-line programs on a failing disk: a DMX trace or a CSV that cannot be
// written completely is reported once and the command ends with exit code 1, never 0.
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
using tarvolin::testing::FileSizeLimit;
using tarvolin::testing::ScratchFolder;
using Outcome = tarvolin::testing::CommandOutcome;

// Both tests run the render command inside the test process through render(), which puts the
// example project and track before a test's own arguments and returns exit code and captured
// output. One test writes the trace to a full device and counts the reports with occurrences().
// The other renders under a file size limit, then once without it.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

Outcome render(const Args& extra) {
    Args args{"--project", examplesFolder() + "/demo.tvl", "--audio",
              examplesFolder() + "/demo-track.wav"};
    args.insert(args.end(), extra.begin(), extra.end());
    return tarvolin::testing::runCapturingOutput(commandRender, args);
}

TEST(OutputFailures, ATraceOnAFullDiskIsReportedOnceAndFailsTheRender) {
    // Opening /dev/full succeeds and each write to it fails with ENOSPC, so the error arises while
    // writing, not while opening.
    const Outcome o = render({"--virtual-dmx", "1", "--dmx-trace", "/dev/full"});
    EXPECT_EQ(o.code, kExitFailure) << o.err;
    EXPECT_EQ(occurrences(o.err,
                          "the DMX trace '/dev/full' cannot be written (No space left on "
                          "device)"),
              1)
        << o.err;
}

TEST(OutputFailures, OutputsCutByTheFileSizeLimitFailTheRender) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        Args args;
        const char* says;
    };
    const Case cases[] = {
        {"trace", {"--virtual-dmx", "1", "--dmx-trace", folder.file("trace.txt")}, "DMX trace"},
        {"frames", {"--frames", folder.file("frames.csv")}, "CSV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block so the result outlives the limit guard, which is
        // destroyed before the checks run.
        Outcome o;
        {
            FileSizeLimit limit(64 * 1024);
            o = render(c.args);
        }
        EXPECT_EQ(o.code, kExitFailure) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    // Below the limit the same render succeeds.
    const Outcome fine = render({"--virtual-dmx", "1", "--dmx-trace", folder.file("t2.txt")});
    // Only the file name differs from the first case's arguments, so success here ties that case's
    // failure to the limit.
    EXPECT_EQ(fine.code, kExitOk) << fine.err;
}

}  // namespace
}  // namespace tarvolin::cli
