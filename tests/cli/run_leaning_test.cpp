// tarvolin-cli run in low-latency analysis leans the cycle's deadlines onto the kicks of the
// demo track and says so in its summary; the block analysis keeps the steady period.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli_args.h"
#include "commands.h"
#include "common/cli_command.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin::cli {
namespace {

using tarvolin::testing::examplesFolder;
using tarvolin::testing::ScratchFolder;

TEST(RunLeaning, OnlyTheLowLatencyAnalysisMovesDeadlinesAndTheSummarySaysHowMany) {
    for (const char* analysis : {"--low-latency", "--no-low-latency"}) {
        SCOPED_TRACE(analysis);
        ScratchFolder home;
        const Args args{
            "--seconds", "1",         "--audio-file", examplesFolder() + "/demo-track.wav",
            "--home",    home.path(), analysis};
        const auto [code, out, err] = tarvolin::testing::runCapturingOutput(commandRun, args);
        ASSERT_EQ(code, kExitOk) << err;
        const std::size_t at = out.find("leaning onto the beat: ");
        if (std::string(analysis) == "--no-low-latency") {
            EXPECT_EQ(at, std::string::npos) << out;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_GT(std::atoll(out.c_str() + at + 23), 0) << out;
        EXPECT_NE(out.find("deadlines moved"), std::string::npos) << out;
        EXPECT_NE(out.find("not sent: 0 of "), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace tarvolin::cli
