/*
 * These tests drive the DJ button rules directly, without opening a window. Two cases check the
 * height and title calculations on plain values; the others put files in a scratch folder and pass
 * a typed label, a file name and a solo flag to ApplyDjButtonChoice. The same button is often
 * passed in twice, so what one choice leaves behind is what the next one starts from.
 */
#include "scenes/dj_button_settings.h"

#include <gtest/gtest.h>

#include "scenes/scene_files.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin {
namespace {

using testing::ScratchFolder;
using testing::writeFile;

TEST(DjWindowRules, RowsTakeTheirShareOfTheTemplateAboveItsSixtyPixels) {
    // A template of 300 leaves 240 above the sixty pixels, 40 for each of six rows, so two rows
    // give 60 + 80 = 140. Row counts are clamped to 1 to 6.
    const struct {
        int rows;
        int height;
    } cases[] = {{1, 100}, {2, 140}, {5, 260}, {6, 300}, {0, 100}, {9, 300}};
    for (const auto& c : cases)
        EXPECT_EQ(DjWindowHeight(300, c.rows), c.height) << c.rows;
}

TEST(DjWindowRules, TitlesNameTheSwitchedOnButtonAndWhatItPlays) {
    DjButton b;
    b.label = "Intro";
    EXPECT_EQ(DjWindowTitle(nullptr), "DJ Buttons");
    // A button that is not active gives the same plain title as no button at all.
    EXPECT_EQ(DjWindowTitle(&b), "DJ Buttons");
    b.active = 1;
    b.content = kDjChase;
    EXPECT_EQ(DjWindowTitle(&b), "DJ Buttons - Intro (chase)");
    b.content = kDjScene;
    EXPECT_EQ(DjWindowTitle(&b), "DJ Buttons - Intro (scene)");
    b.step = 4;
    EXPECT_EQ(DjStepTitle(b), "DJ Buttons - Intro (4)");
}

class DjButtonChoiceTest : public ::testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(DjButtonChoiceTest, AChosenSceneOrChaseIsReadAndNamesTheButton) {
    SceneData scene{};
    scene[4] = 200;
    ASSERT_TRUE(SaveScene(folder.file("red.sc"), scene));
    ChaseData chase;
    chase.makeEmpty();
    chase.times[1] = 0.5f;
    chase.at(7, 1) = 90;
    ASSERT_TRUE(SaveChase(folder.file("run.ch"), chase));

    DjButton b;
    EXPECT_EQ(ApplyDjButtonChoice(b, {"", "red.sc", true}, folder.path()), DjLoadProblem::None);
    EXPECT_EQ(b.content, kDjScene);
    EXPECT_EQ(b.scene[4], 200);
    EXPECT_EQ(b.solo, 1);
    EXPECT_EQ(b.label, "red.sc");  // no label typed: the file names it

    EXPECT_EQ(ApplyDjButtonChoice(b, {"Run!", "run.ch", false}, folder.path()),
              DjLoadProblem::None);
    EXPECT_EQ(b.content, kDjChase);
    EXPECT_EQ(b.chase.at(7, 1), 90);
    EXPECT_EQ(b.label, "Run!");
    EXPECT_EQ(b.solo, 0);

    struct {
        const char* file;
        std::int32_t content;
    } kinds[] = {{"late.tvl", kDjProject}, {"set.dj", kDjButtonsFile}};
    // Neither file exists in the folder, so only the kind taken from the extension and the label
    // are checked. The default label counts as none typed.
    for (const auto& k : kinds) {
        DjButton other;
        ApplyDjButtonChoice(other, {kDjDefaultLabel, k.file, false}, folder.path());
        EXPECT_EQ(other.content, k.content) << k.file;
        EXPECT_EQ(other.label, k.file);
    }
}

TEST_F(DjButtonChoiceTest, ADamagedFileLeavesTheButtonEmptyAndItsOldSceneWhole) {
    writeFile(folder.file("cut.sc"), "181008 10 ");
    writeFile(folder.file("cut.ch"), "garbage");
    DjButton b;
    // The 33 marks the old scene: a failed choice resets the content kind but must not touch these
    // bytes.
    b.scene[0] = 33;
    b.content = kDjScene;
    b.fileName = "old.sc";
    EXPECT_EQ(ApplyDjButtonChoice(b, {"", "missing.sc", false}, folder.path()),
              DjLoadProblem::SceneMissing);
    EXPECT_EQ(b.content, kDjNone);
    EXPECT_EQ(b.scene[0], 33);
    EXPECT_EQ(ApplyDjButtonChoice(b, {"", "cut.ch", false}, folder.path()),
              DjLoadProblem::ChaseMissing);
    EXPECT_EQ(b.content, kDjNone);
    EXPECT_EQ(b.chase.times[1], -1.0f);
}

TEST_F(DjButtonChoiceTest, TheListOffersScenesChasesProjectsAndSetsSorted) {
    for (const char* name : {"b.ch", "a.sc", "notes.txt", "z.tvl", "m.dj", "x.SC"})
        writeFile(folder.file(name), "1");
    // The extension fits, but a folder is not offered; nor is x.SC, because the extension is
    // compared with its case.
    std::filesystem::create_directory(folder.file("folder.sc"));
    EXPECT_EQ(DjSelectableFiles(folder.path()),
              (std::vector<std::string>{"a.sc", "b.ch", "m.dj", "z.tvl"}));
}

}  // namespace
}  // namespace tarvolin
