// tarvolin-cli run follows the machine's settings file as the desktop program does, the command
// line overriding it either way: the low-latency analysis the Audio Setting window left on is on
// in a run too.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli_args.h"
#include "commands.h"
#include "common/cli_command.h"
#include "persistence/settings_file.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin::cli {
namespace {

using tarvolin::testing::ScratchFolder;

TEST(RunSettings, LowLatencyAnalysisFollowsTheSettingsFileUnlessTheCommandLineSays) {
    struct Case {
        std::optional<int> kept;  // the settings file's value; nullopt: no file
        Args extra;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, {}, "Low-latency analysis: off\n"},
        {1, {}, "Low-latency analysis: on\n"},
        {1, {"--no-low-latency"}, "Low-latency analysis: off\n"},
        {0, {"--low-latency"}, "Low-latency analysis: on\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kept ? std::to_string(*c.kept) : "no file") + " " +
                     (c.extra.empty() ? "" : c.extra.front()));
        ScratchFolder home;
        if (c.kept) {
            SettingsFile settings;
            settings.setInteger(kSettingsSection, kLowLatencyAnalysis, *c.kept);
            ASSERT_TRUE(settings.save(SettingsFile::PathIn(home.path())));
        }
        Args args{"--seconds", "1", "--home", home.path()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto [code, out, err] = tarvolin::testing::runCapturingOutput(commandRun, args);
        ASSERT_EQ(code, kExitOk) << err;
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
}

TEST(RunSettings, BothLowLatencyFlagsAreRefused) {
    ScratchFolder home;
    const auto [code, out, err] = tarvolin::testing::runCapturingOutput(
        commandRun, {"--low-latency", "--no-low-latency", "--home", home.path()});
    EXPECT_EQ(code, kExitUsage);
    EXPECT_NE(err.find("either --low-latency or --no-low-latency"), std::string::npos) << err;
}

}  // namespace
}  // namespace tarvolin::cli
