// The scene setting window as the main window drives it: the "Scene Setting" command and F4, the
// edit request of the symptom setting window, the saved-file notice with its reload question,
// received DMX frames and the hand-over of the live scene on the cycle-done message.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "dmx/interface_menus.h"
#include "dmx/windows/receiving_channels_dialog.h"
#include "engine/processing_tick.h"
#include "scenes/scene_files.h"
#include "scenes/windows/scene_window.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/windows/scene_edit_request.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

// Drives the main window through the entry points a user or the engine reaches, such as the menu
// action, bus messages, a received DMX frame and cycleDisplay, and checks what arrives in the
// scene window, the symptom table or the sent frame. The fixture moves the process into its
// folder, because scenes and chases are saved under bare names. Blocks that prepare table rows end
// their lock before the window is driven, as the window works on the same table.
class SceneMainWindowTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        startWindow();
        // Whatever starting the window may have reported is dropped, so a test counts only its own
        // messages.
        messages.shown.clear();
    }
    // The base fixture finishes while relative names still resolve as they did in the test; only
    // then is the process-wide directory put back.
    void TearDown() override {
        DesktopFixture::TearDown();
        std::filesystem::current_path(previous);
    }
    std::filesystem::path previous;
};

TEST_F(SceneMainWindowTest, SceneSettingCreatesTheWindowOnceAndChecksTheMenuItem) {
    // The scene window is created on the first command, so there is none after start-up.
    EXPECT_EQ(window->sceneWindow(), nullptr);
    QAction* item = window->sceneSettingAction();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ItemText(*item), "Scene Setting");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F4));

    item->trigger();
    SceneWindow* scene = window->sceneWindow();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->isVisible());
    EXPECT_TRUE(item->isChecked());

    // The output is switched on before closing, so that the stopped output expected after
    // reopening is a real change.
    scene->onActive();
    scene->close();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(scene->isVisible());

    // F4 arrives as a request; the window comes back with its output stopped.
    window->bus().send(Message{Request{RequestSelector::Key, 0x53}});
    // The same pointer comes back: closing hides the window and keeps the object.
    EXPECT_EQ(window->sceneWindow(), scene);
    EXPECT_TRUE(scene->isVisible());
    EXPECT_FALSE(scene->sceneActive());
    EXPECT_TRUE(item->isChecked());
}

TEST_F(SceneMainWindowTest, SavingASceneOffersToReloadTheSymptomsThatUseIt) {
    add(kSubmaster);
    add(kSubmaster);
    {
        auto guard = window->table().lock();
        guard->row(0).targetName = "Look.sc";
        guard->row(1).targetName = "Look.sc";
    }
    window->sceneSettingAction()->trigger();
    SceneWindow& scene = *window->sceneWindow();
    scene.sceneName().setText(QStringLiteral("Look"));

    struct Case {
        MessageAnswer answer;
        std::uint8_t value;
        std::uint8_t expected;
    };
    // No comes first, while the rows still hold 0: the file then has 40 but the rows keep 0. Yes
    // then brings 60 into both rows.
    for (const Case& c : {Case{MessageAnswer::No, 40, 0}, Case{MessageAnswer::Yes, 60, 60}}) {
        messages.shown.clear();
        messages.answers = {c.answer};
        scene.scene()[7] = c.value;
        scene.onSaveScene();
        // Two rows use the scene, yet one save asks one question.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text,
                  "Scene/Chase 'Look.sc' is used in project. Update all symptoms?");
        auto guard = window->table().lock();
        EXPECT_EQ(guard->row(0).scene[7], c.expected);
        EXPECT_EQ(guard->row(1).scene[7], c.expected);
    }

    // A saved chase reloads the symptoms that play it.
    {
        auto guard = window->table().lock();
        guard->row(1).targetName = "Run.ch";
    }
    scene.scene().fill(0);
    scene.scene()[0] = 33;
    scene.onAddScene();
    scene.chaseName().setText(QStringLiteral("Run"));
    messages.answers = {MessageAnswer::Yes};
    scene.onSaveChase();
    auto guard = window->table().lock();
    // The first index is the channel from 0, the second the scene from 1, so this is channel 1 of
    // the chase's first scene.
    EXPECT_EQ(guard->row(1).chase.at(0, 1), 33);
    EXPECT_EQ(guard->row(1).chase.sceneCount(), 1);
}

TEST_F(SceneMainWindowTest, EditRequestOpensTheWindowOnTheSymptomsPicture) {
    add(kSubmaster);
    SceneEditRequest request;
    auto chaseCopy = std::make_unique<ChaseData>();
    {
        auto guard = window->table().lock();
        SymptomSlot& slot = guard->row(0);
        slot.targetName = "red.sc";
        slot.scene[20] = 222;
        request.kind = SceneEditRequest::kScene;
        // The request carries addresses, not copies. The row, chaseCopy and the request itself
        // must stay alive until the message has been handled.
        request.scene = &slot.scene;
        request.chaseValues = &chaseCopy->values;
        request.chaseTimes = &slot.chase.times;
        request.targetName = &slot.targetName;
        request.table = &window->table();
    }
    window->bus().send(Message{SceneEdit{&request}});
    SceneWindow* scene = window->sceneWindow();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->isVisible());
    EXPECT_EQ(scene->sceneName().text(), "red");
    EXPECT_EQ(scene->scene()[20], 222);
    // Index 20 lies in block 20 / 16 = 1, so the window has moved to the block with the first used
    // channel.
    EXPECT_EQ(scene->block(), 1);

    // A chase: the setting window's copy of the values and the entry's times.
    chaseCopy->makeEmpty();
    chaseCopy->at(0, 1) = 9;
    chaseCopy->at(0, 2) = 19;
    {
        auto guard = window->table().lock();
        SymptomSlot& slot = guard->row(0);
        // The emptied times are copied first, so the place after the second scene still marks the
        // end and the list gets two entries.
        slot.chase.times = chaseCopy->times;
        slot.chase.times[1] = 0.5f;
        slot.chase.times[2] = 1.0f;
        slot.targetName = "run.ch";
    }
    request.kind = SceneEditRequest::kChase;
    window->bus().send(Message{SceneEdit{&request}});
    EXPECT_EQ(scene->chaseName().text(), "run");
    ASSERT_EQ(scene->chaseList().count(), 2);
    EXPECT_EQ(scene->chaseList().item(1)->text(), "scene2, 1.000");
    EXPECT_EQ(scene->chase().at(0, 2), 19);
}

TEST_F(SceneMainWindowTest, ReceivedDmxFramesReachTheCheckedWindow) {
    window->sceneSettingAction()->trigger();
    SceneWindow& scene = *window->sceneWindow();
    scene.dmxInBox().setChecked(true);
    // The receive window as the "Set channels receiving" window sets it.
    window->onChannelWindowCommand(InterfaceMenus::kInChannels);
    // Two channels from channel 5 are indices 4 and 5; indices 3 and 6 are checked below as
    // untouched neighbours.
    window->receivingWindow()->countEdit().setText(QStringLiteral("2"));
    window->receivingWindow()->firstEdit().setText(QStringLiteral("5"));
    window->receivingWindow()->okButton().click();
    DmxUniverse frame{};
    frame.fill(17);
    window->liveShow().dmxMessages().frameReceived(frame, 2);
    // Lets pending events run before the scene is read.
    QApplication::processEvents();
    EXPECT_EQ(scene.scene()[3], 0);
    EXPECT_EQ(scene.scene()[4], 17);
    EXPECT_EQ(scene.scene()[5], 17);
    EXPECT_EQ(scene.scene()[6], 0);
}

TEST_F(SceneMainWindowTest, CycleDisplayHandsTheLiveSceneToTheCycleWhileTheWindowIsShown) {
    window->sceneSettingAction()->trigger();
    SceneWindow& scene = *window->sceneWindow();
    scene.scene()[2] = 123;
    scene.onActive();
    CycleEnvironment env;
    env.clock = &clock;
    env.stages = &nullCycleStages();
    env.symptoms.table = &window->table();
    // The hand-over runs before the tick, so a change in the window, such as closing it, already
    // shows in the frame this call returns.
    auto cycle = [&] {
        window->cycleDisplay();
        clock.advanceMs(20);
        ProcessingTick(window->engineState(), env);
        return window->engineState().sentFrame[2];
    };
    EXPECT_EQ(cycle(), 123);
    scene.close();
    EXPECT_EQ(cycle(), 0);
}

}  // namespace
}  // namespace tarvolin::testing
