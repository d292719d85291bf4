/*
 * Drives the save, open, insert and new-project commands as the menus would, with file dialogs and
 * message boxes answered by the test. The fixture starts with a table of two symptoms and a
 * session without a path; a test then sets the chooser's paths and messages.answer before it runs
 * a command. Results are read from the outcome, the session, the messages shown and the scratch
 * directory.
 */
#include "persistence/project_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "persistence/project_test_support.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

using testing_support::ReadBytes;
using testing_support::RecordingMessages;
using testing_support::ScratchDir;

// Stands in for the file dialogs: a path that is not set acts as a cancelled dialog, and the
// counters show whether a command opened a dialog at all.
class ScriptedChooser final : public ProjectFileChooser {
public:
    std::optional<std::string> chooseProjectToOpen() override {
        ++opens;
        return openPath;
    }
    std::optional<std::string> chooseProjectToSave() override {
        ++saves;
        return savePath;
    }
    std::optional<std::string> openPath, savePath;
    int opens = 0, saves = 0;
};

// ProjectCommands is bound to the table, the records, the session and the chooser, so it is
// declared after them: members are built in this order and destroyed in reverse.
class ProjectCommandsTest : public ::testing::Test {
protected:
    ProjectCommandsTest() {
        auto t = table->lock();
        ClearSymptomTable(*t);
        AddSymptom(*t, 0, kBassLevelOutput);
        AddSymptom(*t, 1, kTimeReloader);
    }
    // The lock is a temporary and is released at the end of the return statement, so a test can
    // call this between commands without holding the table.
    int count() { return table->lock()->count(); }

    ScratchDir dir;
    RecordingMessages messages;
    std::unique_ptr<SymptomTable> table = std::make_unique<SymptomTable>();
    std::unique_ptr<ProjectRecords> records = std::make_unique<ProjectRecords>();
    ProjectSession session;
    ScriptedChooser chooser;
    ProjectCommands commands{*table, *records, session, chooser};
};

TEST_F(ProjectCommandsTest, SaveOfANewProjectAsksForAName) {
    // No save path is scripted yet, so the dialog counts as cancelled and nothing may be written.
    EXPECT_EQ(commands.save(), SaveOutcome::Cancelled);
    EXPECT_EQ(chooser.saves, 1);
    EXPECT_TRUE(dir.entries().empty());

    chooser.savePath = dir.file("gig.tvl");
    EXPECT_EQ(commands.save(), SaveOutcome::Saved);
    EXPECT_EQ(session.projectPath, dir.file("gig.tvl"));
    EXPECT_EQ(session.windowTitle, "Tarvolin - gig.tvl");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Project saved");
    EXPECT_EQ(messages.shown[0].title, "Project");

    // With a path the save is silent and asks nothing.
    messages.shown.clear();
    EXPECT_EQ(commands.save(), SaveOutcome::Saved);
    EXPECT_EQ(chooser.saves, 2);
    EXPECT_TRUE(messages.shown.empty());
    // The 18 bytes are the whole header line: signature, version 18, two symptoms, 512 channels
    // and the symptom counter, which is 2 after the two additions in the fixture.
    EXPECT_EQ(ReadBytes(dir.file("gig.tvl")).substr(0, 18), "20907 18 2 512 2 \n");
}

TEST_F(ProjectCommandsTest, AFailedSaveAsKeepsTheOldPath) {
    session.projectPath = dir.file("old.tvl");
    chooser.savePath = dir.file("missing-folder/new.tvl");
    EXPECT_EQ(commands.saveAs(), SaveOutcome::Failed);
    // The session may take the new path only after the file is written. Otherwise the next plain
    // save would go to a folder that does not exist.
    EXPECT_EQ(session.projectPath, dir.file("old.tvl"));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Save error."});
}

TEST_F(ProjectCommandsTest, TheSaveChangesQuestion) {
    struct Case {
        MessageAnswer answer;
        bool hasPath;
        bool dialogGivesPath;
        SaveOutcome expected;
        bool written;
    };
    // Yes without a path leads on to the save dialog, and cancelling that dialog cancels the whole
    // question. Yes with a path never needs the dialog, which is why the third row saves although
    // the dialog would give nothing.
    const Case cases[] = {
        {MessageAnswer::No, true, true, SaveOutcome::NotSaved, false},
        {MessageAnswer::Cancel, true, true, SaveOutcome::Cancelled, false},
        {MessageAnswer::Yes, true, false, SaveOutcome::Saved, true},
        {MessageAnswer::Yes, false, false, SaveOutcome::Cancelled, false},
        {MessageAnswer::Yes, false, true, SaveOutcome::Saved, true},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(n);
        // Each case has its own file name, so a file written by an earlier case cannot satisfy the
        // exists check.
        const std::string path = dir.file("case" + std::to_string(n++) + ".tvl");
        session.projectPath = k.hasPath ? path : "";
        chooser.savePath = k.dialogGivesPath ? std::optional<std::string>(path) : std::nullopt;
        messages.answer = k.answer;
        messages.shown.clear();
        EXPECT_EQ(commands.askToSaveChanges(), k.expected);
        ASSERT_FALSE(messages.shown.empty());
        // The question is always the first message; a save under a new name may add its own notice
        // after it.
        EXPECT_EQ(messages.shown[0].text, "Do you like save changes?");
        EXPECT_EQ(messages.shown[0].title, "Save project");
        EXPECT_EQ(std::filesystem::exists(path), k.written);
    }
}

TEST_F(ProjectCommandsTest, NewProjectIsRefusedByCancel) {
    session.projectPath = dir.file("x.tvl");
    messages.answer = MessageAnswer::Cancel;
    EXPECT_FALSE(commands.newProject());
    // Cancel must leave both symptoms in place; only the answer No below lets the table be cleared
    // without a save.
    EXPECT_EQ(count(), 2);

    messages.answer = MessageAnswer::No;
    EXPECT_TRUE(commands.newProject());
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(session.projectPath, "");
    EXPECT_EQ(session.windowTitle, "Tarvolin - New Project");
}

TEST_F(ProjectCommandsTest, OpenMarksReloadersAndReportsMissingFiles) {
    chooser.savePath = dir.file("show.tvl");
    ASSERT_EQ(commands.saveAs(), SaveOutcome::Saved);
    messages.answer = MessageAnswer::No;

    chooser.openPath = dir.file("nothing-here.tvl");
    messages.shown.clear();
    EXPECT_FALSE(commands.openProject());
    // Message 0 is the save question, answered No, and message 1 reports the missing file. The
    // failed open leaves the path of the project still in memory.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "File don\u2018t exist.");
    EXPECT_EQ(messages.shown[1].title, "Load");
    EXPECT_EQ(session.projectPath, dir.file("show.tvl"));

    chooser.openPath = dir.file("show.tvl");
    ProjectReadInfo info;
    ASSERT_TRUE(commands.openProject(&info));
    EXPECT_EQ(info.rows.size(), 2u);
    EXPECT_EQ(table->lock()->row(1).params[kW5], 1.0f);  // asks before it reloads

    // Started elsewhere (start-up, a DJ project button), the reloader does not ask.
    ASSERT_TRUE(commands.openPath(dir.file("show.tvl"), false));
    EXPECT_EQ(table->lock()->row(1).params[kW5], 0.0f);
}

TEST_F(ProjectCommandsTest, InsertAsksNothingAndAppends) {
    chooser.savePath = dir.file("part.tvl");
    ASSERT_EQ(commands.saveAs(), SaveOutcome::Saved);
    messages.shown.clear();
    chooser.openPath = dir.file("part.tvl");
    ProjectReadInfo info;
    ASSERT_TRUE(commands.insertProject(&info));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(count(), 4);
    // The table already holds numbers 0 and 1, so the first inserted symptom continues with 2
    // instead of keeping the 0 it was saved with.
    EXPECT_EQ(info.rows[0].caption, "2. Bass Level Output");
    EXPECT_EQ(session.projectPath, dir.file("part.tvl"));  // from the save, not the insert
}

}  // namespace
}  // namespace tarvolin
