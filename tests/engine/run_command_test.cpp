// tarvolin-cli run: its options and what a short run prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "cli_args.h"
#include "commands.h"

namespace tarvolin::cli {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code;
    std::string out, err;
};

// Runs the command inside the test process. Reading the captured text also ends the capture, and
// googletest allows one capture per stream at a time, so both are read before another run can
// start.
Outcome run(const Args& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = commandRun(args);
    Outcome o{code, ::testing::internal::GetCapturedStdout(),
              ::testing::internal::GetCapturedStderr()};
    return o;
}

std::string home() {
    // The process number keeps test processes running side by side out of each other's
    // directories; tests in one process share it.
    const fs::path p = fs::path(::testing::TempDir()) / ("run_home-" + std::to_string(getpid()));
    return p.string();
}

// `name` becomes part of the test's name, so it must be unique and made of letters and digits.
// `errorPart` is the piece of the command line that the message has to quote.
struct UsageCase {
    const char* name;
    Args args;
    const char* errorPart;
};

class RunUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(RunUsageTest, RefusesWithOneLineAndCodeTwo) {
    const Outcome o = run(GetParam().args);
    EXPECT_EQ(o.code, kExitUsage);
    EXPECT_TRUE(o.out.empty());
    // Must stop the test here: with empty text, find() gives npos and size() - 1 wraps to the same
    // value, so the one-line check below would pass.
    ASSERT_FALSE(o.err.empty());
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;  // exactly one line
    EXPECT_NE(o.err.find(GetParam().errorPart), std::string::npos) << o.err;
}

// Where another option is at fault, "--seconds 1" comes along, so a run accepted by mistake ends
// soon instead of waiting for Ctrl-C.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunUsageTest,
    ::testing::Values(UsageCase{"UnknownOption", {"--seconds", "1", "--fast"}, "--fast"},
                      UsageCase{"SecondsWithoutValue", {"--seconds"}, "--seconds"},
                      UsageCase{"ZeroSeconds", {"--seconds", "0"}, "--seconds"},
                      UsageCase{"NotANumber", {"--seconds", "ten"}, "ten"},
                      UsageCase{"OddPeriod", {"--seconds", "1", "--period", "25"}, "25"},
                      UsageCase{"CardNotANumber", {"--seconds", "1", "--card", "x"}, "x"},
                      UsageCase{"StrayArgument", {"--seconds", "1", "show.tvl"}, "show.tvl"},
                      UsageCase{"LinkMode", {"--seconds", "1", "--link", "sideways"}, "sideways"},
                      UsageCase{
                          "HomeIsAFile", {"--seconds", "1", "--home", "/dev/null"}, "/dev/null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunCommand, HelpDescribesTheOptions) {
    const Outcome o = run({"--help"});
    EXPECT_EQ(o.code, kExitOk);
    for (const char* part :
         {"--seconds N", "--period 20|30", "--card N", "--home DIR", "--link follow|lead|off"}) {
        EXPECT_NE(o.out.find(part), std::string::npos) << part;
    }
}

TEST(RunCommand, ShortRunPrintsTheTimingsAndCreatesItsHome) {
    // Clears what an earlier test left, so the directory found below was made by this run. "/sub"
    // lies in a parent that is now gone, so both levels have to be created.
    fs::remove_all(home());
    const Outcome o = run({"--seconds", "1", "--period", "30", "--home", home() + "/sub"});
    EXPECT_EQ(o.code, kExitOk) << o.err;
    EXPECT_TRUE(fs::is_directory(home() + "/sub"));
    EXPECT_NE(o.out.find("period 30 ms"), std::string::npos) << o.out;
    for (const char* row : {"cycle interval", "interval jitter", "analysis", "output"}) {
        // The words are looked for from the row's position on, so those of an earlier row cannot
        // stand in for them.
        const auto at = o.out.find(row);
        ASSERT_NE(at, std::string::npos) << o.out;
        EXPECT_NE(o.out.find("min", at), std::string::npos);
        EXPECT_NE(o.out.find("median", at), std::string::npos);
        EXPECT_NE(o.out.find("max", at), std::string::npos);
    }
    EXPECT_EQ(o.out.find("no cycles"), std::string::npos) << o.out;
}

TEST(RunCommand, WithoutSecondsRunsUntilInterrupted) {
    // The command blocks this thread until the signal comes, so another thread has to send it.
    std::thread interrupter([] {
        // Only once the command handles Ctrl-C itself: before, SIGINT would end the test.
        struct sigaction current {};
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // With a null new action, sigaction only reads the current one and changes nothing.
            sigaction(SIGINT, nullptr, &current);
        } while (current.sa_handler == SIG_DFL);
        // Leaves time for some cycles, so there are timings to print.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::raise(SIGINT);
    });
    const Outcome o = run({"--home", home()});
    interrupter.join();
    EXPECT_EQ(o.code, kExitOk);
    EXPECT_EQ(o.err, "tarvolin-cli run: running until Ctrl-C\n");
    EXPECT_NE(o.out.find("cycle interval"), std::string::npos) << o.out;
    // The program's own handling of Ctrl-C ends with the command.
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL);
}

TEST(RunCommand, MissingSoundCardFallsBackToSilence) {
    // A missing card is told on stderr but is no failure: the run goes on and exits with kExitOk.
    const Outcome o = run({"--seconds", "1", "--card", "999", "--home", home()});
    EXPECT_EQ(o.code, kExitOk);
    EXPECT_EQ(o.err, "tarvolin-cli run: sound card 999 could not be opened; analysing silence\n");
    EXPECT_NE(o.out.find("cycle interval"), std::string::npos);
}

}  // namespace
}  // namespace tarvolin::cli
