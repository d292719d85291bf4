// tarvolin-cli run tells of its interfaces' failures and recoveries: once each on standard error
// and in the statistics log, here with the virtual interfaces pulled for a second of the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli_args.h"
#include "commands.h"
#include "persistence/config_file.h"

namespace tarvolin::cli {
namespace {

namespace fs = std::filesystem;

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(RunDeviceReports, APulledInterfaceIsReportedOnceAndSoIsItsReturn) {
    const fs::path home =
        fs::path(::testing::TempDir()) / ("run-reports-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    ConfigData config;
    config.statisticsInterval = 10;
    ASSERT_TRUE(WriteConfig(home.string(), config));

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Three seconds after the cable is back: OUT 2 tries again once a second, and a loaded
    // machine may need more than the first try.
    const int code = commandRun({"--seconds", "5", "--period", "20", "--virtual-dmx", "2", "--out2",
                                 "--virtual-unplug", "1-2", "--home", home.string()});
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << err;
    for (const char* line :
         {"OUT 1: write failed (status 4)", "OUT 1: the interface is reconnected",
          "OUT 2: write failed (status 4)", "OUT 2: writes work again"}) {
        EXPECT_EQ(countOf(err, line), 1u) << line << "\n" << err;
    }

    std::ifstream file(home / "statistic.txt");
    std::stringstream log;
    log << file.rdbuf();
    const std::string head = "Message (1-usb, 3-thread, 2-close, 4-input, 5-cable reconnect): ";
    EXPECT_EQ(countOf(log.str(), head + "1, Specifikace: 4"), 1u) << log.str();
    EXPECT_EQ(countOf(log.str(), head + "2, Specifikace: 0"), 1u) << log.str();
    EXPECT_EQ(countOf(log.str(), head + "7, Specifikace: 4"), 1u) << log.str();
    EXPECT_EQ(countOf(log.str(), head + "8, Specifikace: 0"), 1u) << log.str();
    // The cycle's own line for OUT 1's failing write and its reconnect, written by the receiving
    // side.
    EXPECT_EQ(countOf(log.str(), "Chyba USB interface:4\n"), 1u) << log.str();
    EXPECT_EQ(countOf(log.str(), "Chyba USB interface:-555\n"), 1u) << log.str();
    fs::remove_all(home);
}

TEST(RunDeviceReports, TheUnplugSpanNeedsVirtualInterfacesAndTwoSeconds) {
    for (const Args& args :
         {Args{"--seconds", "1", "--virtual-unplug", "1-2"},
          Args{"--seconds", "1", "--virtual-dmx", "1", "--virtual-unplug", "2"},
          Args{"--seconds", "1", "--virtual-dmx", "1", "--virtual-unplug", "3-1"}}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(commandRun(args), kExitUsage);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("--virtual-unplug"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace tarvolin::cli
