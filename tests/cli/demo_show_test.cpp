// The demo show in examples/ rendered on its own track: within the first loop of the 8-second
// track every symptom of the show acts on the lights it targets, and the moving head moves,
// dims and changes colour and gobo from the first beats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "persistence/project_file.h"
#include "scenes/support/scratch_folder.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin::cli {
namespace {

using tarvolin::testing::ScratchFolder;

// 8 s / 0.020 s = 400 cycles, one CSV row per cycle.
constexpr int kCyclesIn8Seconds = 400;  // 20 ms cycles
// Numbers count from 1 and match the column names of the frames CSV, so 10 is read from "ch10".
constexpr int kHeadPan = 10, kHeadTilt = 11, kHeadDimmer = 12, kHeadColour = 13, kHeadGobo = 14;

std::string examples() {
    if (const char* source = std::getenv("TARVOLIN_SOURCE_DIR"))
        return std::string(source) + "/examples";
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples")
        .string();
}

std::string readAll(const std::string& path) {
    // Binary mode keeps line ends and raw bytes as they are. A file that cannot be opened gives an
    // empty string, which the callers notice through their own checks.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A CSV of the render as columns by name, the first 400 cycles only.
class Columns {
public:
    // The first line supplies the names and each later line one row of numbers. atof turns a cell
    // that is not a number into 0 instead of failing.
    explicit Columns(const std::string& path) {
        std::istringstream in(readAll(path));
        std::string line;
        std::getline(in, line);
        names_ = split(line);
        // The size is tested before the read, so reading stops after 400 rows however long the
        // render is.
        while (rows_.size() < kCyclesIn8Seconds && std::getline(in, line)) {
            std::vector<double> row;
            for (const std::string& cell : split(line))
                row.push_back(std::atof(cell.c_str()));
            rows_.push_back(row);
        }
    }
    std::size_t cycles() const { return rows_.size(); }
    // The values of a column; empty when there is no such column.
    std::vector<double> column(const std::string& name) const {
        std::vector<double> values;
        // Matching is by exact name, and two columns of the same name would have their values
        // joined one after the other. row.at() throws if a row has fewer cells than the header, so
        // a ragged CSV ends the test instead of shifting values.
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] != name)
                continue;
            for (const auto& row : rows_)
                values.push_back(row.at(i));
        }
        return values;
    }

private:
    static std::vector<std::string> split(const std::string& line) {
        std::vector<std::string> cells;
        std::stringstream in(line);
        std::string cell;
        // A trailing comma adds no cell: "1,2," gives two cells, while "1,,2" gives three with an
        // empty one in the middle.
        while (std::getline(in, cell, ','))
            cells.push_back(cell);
        return cells;
    }
    std::vector<std::string> names_;
    std::vector<std::vector<double>> rows_;
};

// Values are compared exactly, so two levels that differ by the smallest fraction count as two.
std::set<double> distinct(const std::vector<double>& values) {
    return std::set<double>(values.begin(), values.end());
}

// The first cycle whose value differs from the first one, or -1.
int firstChange(const std::vector<double>& values) {
    // Starts at 1 because value 0 is the reference. An empty or one-element column skips the loop
    // and gives -1, the same answer as a column that stays constant.
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (values[i] != values[0])
            return static_cast<int>(i);
    }
    return -1;
}

class DemoShowRender : public ::testing::Test {
protected:
    // Parses the project directly to learn what each row should drive, then renders the same file
    // through commandRender to see what the lights did. A failed ASSERT here makes GoogleTest skip
    // the test body, so the tests can use the three pointers without checking them.
    void SetUp() override {
        project = std::make_unique<ProjectDocument>();
        const ProjectReadInfo info =
            ParseProject(readAll(examples() + "/demo.tvl"), {}, project->table, project->records);
        ASSERT_EQ(ProjectRefusal(info), "");
        ASSERT_GT(project->table.count(), 0);
        Args args{
            "--project", examples() + "/demo.tvl",  "--audio",    examples() + "/demo-track.wav",
            "--frames",  folder.file("frames.csv"), "--analysis", folder.file("analysis.csv")};
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int code = commandRender(args);
        ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(code, kExitOk) << err;
        frames = std::make_unique<Columns>(folder.file("frames.csv"));
        analysis = std::make_unique<Columns>(folder.file("analysis.csv"));
        // Columns stops at 400 rows, so this fails for a render that is too short but not for a
        // longer one.
        ASSERT_EQ(frames->cycles(), static_cast<std::size_t>(kCyclesIn8Seconds));
    }
    std::vector<double> channel(int n) const { return frames->column("ch" + std::to_string(n)); }

    // The channels a row drives: the non-zero channels of its scene, or of any column of its
    // chase.
    std::vector<int> targetChannels(const SymptomSlot& slot) const {
        std::vector<int> channels;
        // The flags are stored among the numeric parameters and are converted to an integer before
        // the bit test.
        const bool chase = (static_cast<int>(slot.params[kModeFlags]) & kChaseMode) != 0;
        for (int c = 0; c < kDmxChannels; ++c) {
            bool used = false;
            if (chase) {
                // Column 0 is left out, so a channel that is non-zero only there does not count as
                // driven. The search ends at the first non-zero column.
                for (int column = 1; column < kChaseColumns && !used; ++column)
                    used = slot.chase.at(c, column) != 0;
            } else {
                used = slot.scene[static_cast<std::size_t>(c)] != 0;
            }
            // Indexes count from 0 and DMX channels from 1: index 9 becomes channel 10, which
            // channel() looks up as "ch10".
            if (used)
                channels.push_back(c + 1);
        }
        return channels;
    }

    ScratchFolder folder;
    std::unique_ptr<ProjectDocument> project;
    std::unique_ptr<Columns> frames;
    std::unique_ptr<Columns> analysis;
};

TEST_F(DemoShowRender, EverySymptomActsOnItsTargetWithinTheFirstLoop) {
    // Table rows count from 0 but the analysis columns from 1, so row 0 is checked against
    // "slot1".
    for (int row = 0; row < project->table.count(); ++row) {
        const SymptomSlot& slot = project->table.row(row);
        const std::string name = symptomKindInfo(slot.kind)->name;
        const std::vector<double> output = analysis->column("slot" + std::to_string(row + 1));
        // A missing column comes back empty; stopping here keeps that apart from a symptom whose
        // level stays constant.
        ASSERT_FALSE(output.empty()) << name;
        EXPECT_GT(distinct(output).size(), 1u) << name << " never changes its level";
        const std::vector<int> channels = targetChannels(slot);
        ASSERT_FALSE(channels.empty()) << name << " drives no channel";
        // One changing channel is enough. Requiring it of the whole set would fail for a scene
        // that also holds channels at a fixed level.
        bool moved = false;
        for (int c : channels)
            moved = moved || distinct(channel(c)).size() > 1;
        EXPECT_TRUE(moved) << name << " (row " << row << ", " << slot.targetName
                           << ") changes none of its channels";
    }
}

TEST_F(DemoShowRender, TheMovingHeadMovesDimsAndChangesColourAndGoboFromTheFirstBeats) {
    // The kicks come every 25 cycles from the start: the head moves within the first second.
    for (int c : {kHeadPan, kHeadTilt}) {
        const int first = firstChange(channel(c));
        // Needed beside the next check, because the -1 of a channel that stays still would pass
        // "less than 50". The limit of 50 cycles is 50 x 20 ms = 1 s.
        EXPECT_GE(first, 0) << "channel " << c;
        EXPECT_LT(first, 50) << "channel " << c;
        EXPECT_GE(distinct(channel(c)).size(), 4u) << "channel " << c;
    }
    const std::set<double> dimmer = distinct(channel(kHeadDimmer));
    // A std::set is sorted, so rbegin() is the largest level and begin() the smallest. Levels from
    // 20 to 230 would pass with a span of 210; 50 to 240 would fail with 190.
    EXPECT_GE(*dimmer.rbegin() - *dimmer.begin(), 200) << "the dimmer uses its range";
    EXPECT_GE(distinct(channel(kHeadColour)).size(), 3u) << "the colour wheel turns";
    EXPECT_GE(distinct(channel(kHeadGobo)).size(), 3u) << "the gobo wheel turns";
}

}  // namespace
}  // namespace tarvolin::cli
