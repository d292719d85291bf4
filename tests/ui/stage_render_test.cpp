// tarvolin-cli render --stage-frames: the demo show rendered from its file into pictures of the
// stage, every N cycles, with the places the desktop program keeps for the project.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "engine/program_directory.h"
#include "persistence/project_file.h"
#include "persistence/settings_file.h"
#include "scenes/pictures/stage_picture.h"
#include "scenes/stage_model.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_slot.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

// Built from the source folder compiled into the test, so the demo files are found whatever the
// working directory is.
std::string examples() {
    return std::string(TARVOLIN_SOURCE_DIR) + "/examples";
}

// Runs the render command in-process against a temporary program folder. A test first saves
// whatever projects and stage settings it needs, then renders, then judges the exit code, the
// captured stderr in err and the files written. Settings must be saved before the render, which
// reads them from that folder.
class StageRenderTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // The render reads the settings file of its program folder.
        ASSERT_TRUE(InitProgramDirectory(folder, nullptr));
    }
    // The demo project and its track always come first and the caller's options follow. Each call
    // replaces err, so a message has to be checked before the next render.
    int render(std::vector<std::string> options) {
        cli::Args args{"--project", examples() + "/demo.tvl", "--audio",
                       examples() + "/demo-track.wav"};
        args.insert(args.end(), options.begin(), options.end());
        ::testing::internal::CaptureStderr();
        const int code = cli::commandRender(args);
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }
    // Directory iteration has no defined order, hence the sort. The cycle number in the names is
    // zero-padded, so alphabetical order is also cycle order. The folder must exist, since the
    // iterator throws otherwise.
    std::vector<std::string> pictures() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(file("stage")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::size_t csvRows(const std::string& name) const {
        std::ifstream in(file(name));
        std::string line;
        std::size_t rows = 0;
        while (std::getline(in, line))
            ++rows;
        return rows - 1;  // the header
    }
    std::string err;
};

TEST_F(StageRenderTest, DemoShowWritesAPictureOfTheStageEveryNCycles) {
    ASSERT_EQ(
        render({"--frames", file("frames.csv"), "--stage-frames", file("stage"), "--every", "50"}),
        cli::kExitOk)
        << err;
    const std::size_t cycles = csvRows("frames.csv");
    ASSERT_EQ(cycles, 401u) << "8 s of track at 20 ms, cycle 0 included";
    const std::vector<std::string> names = pictures();
    // Rounds up, because cycle 0 is drawn too: (401 + 49) / 50 = 9 pictures, for cycles 0, 50 and
    // so on to 400.
    ASSERT_EQ(names.size(), (cycles + 49) / 50);
    EXPECT_EQ(names.front(), "stage-000000.png");
    EXPECT_EQ(names[1], "stage-000050.png");
    EXPECT_EQ(names.back(), "stage-000400.png");

    // Each is the Stage View's picture; the show changes what they show.
    const QSize size = StagePicture(QGuiApplication::font()).preferredSize();
    // Keyed by raw pixels, so identical pictures collapse into one entry. The byte array copies
    // the pixels and outlives the image of its loop pass.
    QSet<QByteArray> different;
    for (const std::string& name : names) {
        const QImage image(QString::fromStdString(file("stage/" + name)));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), size) << name;
        different.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()),
                                    static_cast<int>(image.sizeInBytes())));
    }
    EXPECT_GE(different.size(), 5) << "the par's colours and the head's moves";
}

TEST_F(StageRenderTest, PlacesTheDesktopKeptForTheProjectAreUsed) {
    // The par where the desktop program's Stage View left it.
    StageSettings stage;
    // Places are fractions of the stage's width and height, here near the left edge and close to
    // the bottom. Index 0 is the first fixture.
    stage.positions[0] = StagePosition{0.1f, 0.9f};
    SettingsFile settings;
    // Stored under the same path that render() passes as the project.
    StoreStageSettings(settings, examples() + "/demo.tvl", stage);
    ASSERT_TRUE(settings.save(SettingsFile::PathIn(folder)));
    // The step of 1000 is longer than the demo's 401 cycles, so only cycle 0 is drawn.
    ASSERT_EQ(render({"--stage-frames", file("stage"), "--every", "1000"}), cli::kExitOk) << err;
    ASSERT_EQ(pictures(), std::vector<std::string>{"stage-000000.png"});
    const QImage image(QString::fromStdString(file("stage/stage-000000.png")));
    const StagePicture picture(QGuiApplication::font());
    // The area starts at the origin and has the image's size, so icon rectangles come out directly
    // in image pixels.
    const QRectF area(QPointF(0, 0), QSizeF(image.size()));
    const auto colourAt = [&](StagePosition at) {
        return image.pixelColor(picture.iconRect(area, at).center().toPoint());
    };
    // The reference colour is taken mid-stage, a spot that must stay free of icons for the
    // comparisons to mean anything.
    const QColor floor = colourAt(StagePosition{0.5f, 0.5f});
    // Alone in the front row, the par would stand in its middle.
    EXPECT_EQ(colourAt(StagePosition{0.5f, kFrontRowDepth}), floor);
    EXPECT_NE(colourAt(StagePosition{0.1f, 0.9f}), floor);
}

TEST_F(StageRenderTest, AProjectATimeReloaderOpensIsDrawnWithItsOwnPatchAndPlaces) {
    // The first project: a par at 1 and a reloader that opens the second one after 2 s.
    ProjectDocument first;
    // Table entries count from 1, while the fixture records below count from 0.
    first.table.setCount(1);
    first.table.entry(1).kind = kTimeReloader;
    // Two seconds are 100 cycles of 20 ms, so picture 50 falls before the switch and picture 200
    // well after it.
    first.table.entry(1).params[kSetting1] = 2.0f;
    first.table.entry(1).params[kW6] = 1.0f;  // counted from the project's opening
    first.table.entry(1).targetName = file("second.tvl");
    first.table.symptomCounter = 2;
    first.records.fixtures[0].firstAddress = 1;
    first.records.fixtures[0].lastAddress = 3;
    first.records.toolTips[0] = "Red";
    ASSERT_TRUE(SaveProjectDocument(file("first.tvl"), first));
    // The second: a smoke machine at 100, placed in the corner by the desktop program.
    ProjectDocument second;
    // With no entries of its own, the second project cannot switch again.
    second.table.setCount(0);
    second.records.fixtures[0].firstAddress = 100;
    second.records.fixtures[0].lastAddress = 101;
    ASSERT_TRUE(SaveProjectDocument(file("second.tvl"), second));
    StageSettings placed;
    placed.positions[0] = StagePosition{0.1f, 0.9f};
    SettingsFile settings;
    // Only the second project gets a stored place; the first one's par stays at its default.
    StoreStageSettings(settings, file("second.tvl"), placed);
    ASSERT_TRUE(settings.save(SettingsFile::PathIn(folder)));

    // Built by hand because render() always passes the demo project. The demo track lasts 8 s,
    // long enough to reach cycle 200 at 4 s.
    cli::Args args{"--project",      file("first.tvl"), "--audio", examples() + "/demo-track.wav",
                   "--stage-frames", file("stage"),     "--every", "50"};
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(cli::commandRender(args), cli::kExitOk);
    err = ::testing::internal::GetCapturedStderr();
    // Confirms the switch took place before the pictures are judged by it.
    ASSERT_NE(err.find("switched to the project"), std::string::npos) << err;

    const StagePicture picture(QGuiApplication::font());
    const auto colourAt = [&](const char* name, StagePosition at) {
        const QImage image(QString::fromStdString(file(std::string("stage/") + name)));
        const QRectF area(QPointF(0, 0), QSizeF(image.size()));
        return image.pixelColor(picture.iconRect(area, at).center().toPoint());
    };
    // A fixture alone in the front row stands at its middle, x = 0.5.
    const StagePosition par{0.5f, kFrontRowDepth};
    const StagePosition corner{0.1f, 0.9f};
    const QColor floor = colourAt("stage-000000.png", StagePosition{0.5f, 0.5f});
    EXPECT_NE(colourAt("stage-000050.png", par), floor) << "the par, before the switch";
    // The corner is still bare here, so the second project's place was not applied early.
    EXPECT_EQ(colourAt("stage-000050.png", corner), floor);
    EXPECT_EQ(colourAt("stage-000200.png", par), floor) << "the par, after the switch";
    EXPECT_NE(colourAt("stage-000200.png", corner), floor) << "the smoke machine in its place";
}

TEST_F(StageRenderTest, BadStageOptionsAreUsageErrors) {
    EXPECT_EQ(render({"--stage-frames", file("stage"), "--every", "0"}), cli::kExitUsage);
    EXPECT_NE(err.find("--every must be 1 or more"), std::string::npos) << err;
    EXPECT_EQ(render({"--every", "5"}), cli::kExitUsage);
    EXPECT_NE(err.find("--every needs --stage-frames"), std::string::npos) << err;
    // A plain file already holds this name, so a folder cannot be created there.
    writeFile("taken", "a file, not a folder");
    EXPECT_EQ(render({"--stage-frames", file("taken")}), cli::kExitUsage);
    EXPECT_NE(err.find("cannot make the folder"), std::string::npos) << err;
}

}  // namespace
}  // namespace tarvolin::testing
