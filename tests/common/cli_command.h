// Test helpers for the command-line commands run inside the test program: where the example
// project lives, a command run with its printed output kept, and the smallest project that drives
// an output (a Submaster holding channel 1 at 200).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands.h"
#include "persistence/project_file.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace tarvolin::testing {

// The repository's examples folder; ctest names the source folder, a program run by hand finds it
// from this file's place.
inline std::string examplesFolder() {
    if (const char* source = std::getenv("TARVOLIN_SOURCE_DIR"))
        return std::string(source) + "/examples";
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples")
        .string();
}

struct CommandOutcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs `command` with `args`, keeping what it prints instead of letting it reach the test log.
template <typename Command>
CommandOutcome runCapturingOutput(Command command, const cli::Args& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    CommandOutcome outcome;
    outcome.code = command(args);
    outcome.out = ::testing::internal::GetCapturedStdout();
    outcome.err = ::testing::internal::GetCapturedStderr();
    return outcome;
}

// Makes the table's first symptom a Submaster holding channel 1 at 200.
inline void addSubmasterOnChannel1(SymptomTable& table) {
    auto t = table.lock();
    AddSymptom(*t, 0, kSubmaster);
    t->entry(1).params[kSetting1] = 200;
    t->entry(1).scene[0] = 255;
    t->entry(1).targetName = "1";
}

// Saves at `path` a project whose Submaster holds channel 1 at 200.
inline bool saveSubmasterProject(const std::string& path) {
    SymptomTable table;
    addSubmasterOnChannel1(table);
    return SaveProject(path, table, ProjectRecords{});
}

// `args` with the home folder and the project of a test folder that keeps its project as
// show.tvl.
inline cli::Args withHomeAndProject(cli::Args args, const std::filesystem::path& dir) {
    args.insert(args.end(),
                {"--home", (dir / "home").string(), "--project", (dir / "show.tvl").string()});
    return args;
}

}  // namespace tarvolin::testing
