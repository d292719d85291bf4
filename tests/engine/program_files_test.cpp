// The program folder and the statistics log written into it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/program_directory.h"
#include "engine/statistics_log.h"
#include "platform/manual_clock.h"

namespace tarvolin {
namespace {

namespace fs = std::filesystem;

// lookUp is a plain function and can't carry a map of its own, so it reads the environment through
// this pointer. It doesn't check for null: point it at a map before anything calls lookUp.
std::map<std::string, std::string>* fakeEnv = nullptr;

// A name missing from the map gives nullptr, as getenv does, while a name set to "" gives an empty
// string. The pointer returned belongs to the map's entry and is good only while that map lives
// unchanged.
const char* lookUp(const char* name) {
    auto it = fakeEnv->find(name);
    return it == fakeEnv->end() ? nullptr : it->second.c_str();
}

struct FolderCase {
    const char* name;
    std::optional<std::string> home;
    std::map<std::string, std::string> env;
    std::string expected;
};

class ProgramDirectoryTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProgramDirectoryTest, ChoosesTheFolderInOrder) {
    // fakeEnv points to a non-const map and GetParam() is const, hence the copy. It outlives the
    // call below.
    std::map<std::string, std::string> env = GetParam().env;
    fakeEnv = &env;
    EXPECT_EQ(ResolveProgramDirectory(GetParam().home, lookUp), GetParam().expected);
    fakeEnv = nullptr;
}

const std::map<std::string, std::string> kAll = {
    {"TARVOLIN_HOME", "/t/home"}, {"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/u"}};

// Each of the first three cases lacks the source that won before it: the option, then
// TARVOLIN_HOME, then XDG_CONFIG_HOME. The first two name the folder itself, while XDG_CONFIG_HOME
// gets "/tarvolin" added and HOME "/.config/tarvolin". A trailing slash is dropped: "/opt/show/"
// gives "/opt/show".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramDirectoryTest,
    ::testing::Values(FolderCase{"OptionFirst", std::string("/opt/show/"), kAll, "/opt/show"},
                      FolderCase{"ThenTarvolinHome", std::nullopt, kAll, "/t/home"},
                      FolderCase{"ThenXdgConfig",
                                 std::nullopt,
                                 {{"XDG_CONFIG_HOME", "/x/config/"}, {"HOME", "/u"}},
                                 "/x/config/tarvolin"},
                      FolderCase{"RelativeXdgIsIgnored",
                                 std::nullopt,
                                 {{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/u"}},
                                 "/u/.config/tarvolin"},
                      FolderCase{"EmptyValuesAreUnset",
                                 std::string(""),
                                 {{"TARVOLIN_HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", "/u"}},
                                 "/u/.config/tarvolin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramDirectory, InitCreatesMissingFoldersAndRefusesAFile) {
    // The process id keeps test runs going on at the same time out of each other's folders. An
    // earlier process may have had the same id, so leftovers are removed first.
    const fs::path base = fs::path(::testing::TempDir()) / ("progdir-" + std::to_string(getpid()));
    fs::remove_all(base);
    // Neither "a" nor its parent exists yet, so the call has to create the whole chain and not
    // just the last folder.
    const std::string folder = (base / "a" / "b").string();
    std::string error;
    ASSERT_TRUE(InitProgramDirectory(folder, &error)) << error;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ProgramDirectory(), folder);
    EXPECT_EQ(ProgramFile("last.tvl"), folder + "/last.tvl");
    EXPECT_TRUE(InitProgramDirectory(folder, &error));  // already there

    std::ofstream(base / "file") << "x";
    EXPECT_FALSE(InitProgramDirectory((base / "file").string(), &error));
    EXPECT_FALSE(error.empty());
    // Here a parent in the path is a regular file, so the folder can't be created below it.
    EXPECT_FALSE(InitProgramDirectory((base / "file" / "sub").string(), &error));
    EXPECT_EQ(ProgramDirectory(), folder);  // a failed init keeps the folder in use
}

TEST(ProgramDirectory, AFolderThatCannotBeWrittenGivesTheReason) {
    const fs::path base = fs::path(::testing::TempDir()) / ("writable-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    std::string error;
    EXPECT_TRUE(CanWriteInFolder(base.string(), &error)) << error;
    EXPECT_TRUE(fs::is_empty(base)) << "the trial file is removed again";

    std::ofstream(base / "file") << "x";
    EXPECT_FALSE(CanWriteInFolder((base / "file").string(), &error));
    EXPECT_EQ(error, "Not a directory");
    EXPECT_FALSE(CanWriteInFolder((base / "missing").string(), &error));
    EXPECT_EQ(error, "No such file or directory");
    // Root passes over the permission bits, so the locked folder would be writable for it and the
    // check would fail.
    if (geteuid() != 0) {
        fs::create_directories(base / "locked");
        // Without the write bit the folder can still be entered and listed, but no file can be
        // created in it.
        fs::permissions(base / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(CanWriteInFolder((base / "locked").string(), &error));
        EXPECT_EQ(error, "Permission denied");
        fs::permissions(base / "locked", fs::perms::owner_all);
    }
    fs::remove_all(base);
}

class StatisticsLogTest : public ::testing::Test {
protected:
    StatisticsLogTest()
        : folder(fs::path(::testing::TempDir()) / ("statlog-" + std::to_string(getpid()))),
          clock(LocalTime{2026, 1, 2, 5, 3, 4, 5, 0}),
          log(folder.string(), clock) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // A file that doesn't exist reads as an empty string, the same as an empty file.
    std::string contents() const {
        std::ifstream in(folder / "statistic.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Members are built in this order, whatever the initializer list says. The log is constructed
    // from the folder and the clock, so it has to stay after both.
    fs::path folder;
    ManualClock clock;
    StatisticsLog log;
};

TEST_F(StatisticsLogTest, WritesStampedLinesExactly) {
    log.setInterval(3);
    log.AppendStatistic("Chyba USB interface:", -555);
    clock.advanceMs(3'600'000.0 * 20);  // twenty hours on, the same day at 23:04:05
    // The percent signs must reach the file as they are; text used as a printf format would not.
    log.AppendStatisticText("Interface connect: ", "%d %s 100%");
    // Two empty texts still make a line, holding just the stamp, the colon and a space.
    log.AppendStatisticText("", "");
    EXPECT_EQ(contents(),
              "01/02/26, 03:04:05: Chyba USB interface:-555\n"
              "01/02/26, 23:04:05: Interface connect: %d %s 100%\n"
              "01/02/26, 23:04:05: \n");
}

TEST_F(StatisticsLogTest, IntervalZeroWritesNoFileAtAll) {
    // No interval has been set yet, so this also checks that a new log starts switched off.
    log.AppendStatistic("x", 1);
    log.setInterval(5);
    log.setInterval(0);
    log.AppendStatisticText("y", "z");
    EXPECT_FALSE(fs::exists(folder / "statistic.txt"));
}

TEST_F(StatisticsLogTest, UnwritableFolderDropsLinesSilently) {
    log.setInterval(1);
    log.setFolder((folder / "missing").string());
    log.AppendStatisticText("lost", "");
    // Appending must not create the missing folder either.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(StatisticsLogTest, LinesFromSeveralThreadsNeverInterleave) {
    log.setInterval(1);
    std::vector<std::thread> threads;
    // The clock stands still here, so every line has the same stamp and can be compared whole with
    // one expected text.
    const std::string longText(300, 'a');
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                log.AppendStatisticText(longText, "|");
        });
    }
    for (auto& th : threads)
        th.join();
    std::istringstream lines(contents());
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        ++n;
        EXPECT_EQ(line, "01/02/26, 03:04:05: " + longText + "|");
    }
    // Four threads with 50 lines each give 200, so a lost line shows up even when the others are
    // intact.
    EXPECT_EQ(n, 200);
}

}  // namespace
}  // namespace tarvolin
