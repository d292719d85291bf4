// A project file may hold any float where a setting belongs: NaN, infinities or values far beyond
// any slider. Every kind of symptom must run its cycles on them without undefined behaviour (the
// asan preset checks float-to-int conversions too) and the show must keep sending frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "cli_args.h"
#include "commands.h"
#include "persistence/project_file.h"
#include "scenes/support/scratch_folder.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

std::string examples() {
    if (const char* source = std::getenv("TARVOLIN_SOURCE_DIR"))
        return std::string(source) + "/examples";
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples")
        .string();
}

// Every kind once, each with all its settings, its chase times and its target set to `value`.
std::string hostileProject(float value) {
    auto p = std::make_unique<ProjectDocument>();
    ClearSymptomTable(p->table);
    for (int kind = 0; kind < kSymptomKinds; ++kind) {
        AddSymptom(p->table, kind, static_cast<SymptomType>(kind));
        SymptomSlot& slot = p->table.row(kind);
        slot.params.fill(value);
        slot.scene.fill(200);
        slot.chase.makeEmpty();
        for (int k = 0; k < 4; ++k) {
            slot.chase.at(0, k) = 100;
            slot.chase.times[static_cast<std::size_t>(k)] = value;
        }
    }
    return SerializeProject(p->table, p->records);
}

class HostileValues : public ::testing::TestWithParam<float> {};

TEST_P(HostileValues, EveryKindRunsOnThemAndTheShowGoesOn) {
    ScratchFolder folder;
    const std::string project = folder.file("hostile.tvl");
    writeFile(project, hostileProject(GetParam()));
    const std::string frames = folder.file("frames.csv");
    // Standard error is left alone: the sanitizer's report goes there.
    const int code = cli::commandRender(
        {"--project", project, "--audio", examples() + "/demo-track.wav", "--frames", frames,
         "--analysis", folder.file("analysis.csv"), "--period", "30", "--virtual-dmx", "1"});
    ASSERT_EQ(code, cli::kExitOk);
    // 8 s at 30 ms: cycles 0..266 and the header.
    const std::string rows = readFile(frames);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 8000 / 30 + 2);
}

INSTANTIATE_TEST_SUITE_P(FromAFile, HostileValues,
                         ::testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::max(),
                                           -std::numeric_limits<float>::max(), 3.0e9f, -3.0e9f,
                                           -1.0f));

}  // namespace
}  // namespace tarvolin
