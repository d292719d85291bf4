// What the main window hands to the cycle it runs: the received DMX frame for External DMX IN,
// the project's DJ buttons for the DJ stage and the "Reset" of the analysis cycle count while the
// cycle runs. Cycles are driven through the window's own cycle environment.
#include <gtest/gtest.h>

#include <QApplication>

#include "audio/audio_analysis.h"
#include "engine/production_stages.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

class EngineWiringTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        startWindow();
        messages.shown.clear();
    }
    // A toggle request for a button that is off: it becomes the current one, on when it has a
    // file.
    void switchDjButton(int index) { window->liveShow().toggleDjButton(index); }
    // One cycle as the window's engine runs it, with `stages` instead of the window's own.
    void cycle(CycleStages* stages = nullptr) {
        CycleEnvironment env = window->liveShow().environment();
        if (stages) {
            env.stages = stages;
        }
        clock.advanceMs(20);
        ProcessingTick(window->engineState(), env);
    }
};

TEST_F(EngineWiringTest, ReceivedFrameReachesTheCyclesDmxInput) {
    add(kExternalDmxIn);
    DmxUniverse frame{};
    frame[0] = 7;
    frame[511] = 250;
    // As the DMX input thread hands it over: the cycle takes it without the window thread.
    window->liveShow().dmxMessages().frameReceived(frame, 24);
    cycle();
    EXPECT_EQ(window->engineState().dmxInput, frame);

    frame[0] = 8;
    window->liveShow().dmxMessages().frameReceived(frame, 25);
    frame[0] = 9;
    window->liveShow().dmxMessages().frameReceived(frame, 25);
    cycle();
    EXPECT_EQ(window->engineState().dmxInput[0], 9) << "the newest frame";
}

TEST_F(EngineWiringTest, DjStagePlaysTheButtonsOfTheOpenedProjectAndForgetsThemOnNew) {
    // As the DJ window sets a button up.
    window->liveShow().djButtons().with([](std::array<DjButton, kDjButtons>& buttons, int&) {
        DjButton& button = buttons[2];
        button.active = 1;
        button.content = kDjScene;
        button.scene[5] = 200;
        button.fileName = "flash.sc";  // only buttons with a file are kept in a project
    });
    dialogs.nextSave = file("dj.tvl");
    ASSERT_EQ(window->onSaveProjectAs(), MainWindow::SaveResult::Saved);

    messages.answers = {MessageAnswer::No};
    window->onNewProject();
    switchDjButton(2);
    cycle();
    EXPECT_EQ(window->engineState().sentFrame[5], 0) << "a new project has no DJ buttons";

    messages.answers = {MessageAnswer::No};
    dialogs.nextOpen = file("dj.tvl");
    window->onOpenProject();
    switchDjButton(2);
    cycle();
    EXPECT_EQ(window->engineState().sentFrame[5], 200);
    EXPECT_EQ(window->engineState().sentFrame[4], 0);
}

TEST_F(EngineWiringTest, ResetWhileRunningRestartsTheCountOnTheCyclesSide) {
    AudioAnalysis analysis;
    ProductionParts parts;
    parts.analysis = &analysis;
    ProductionStages stages(parts);
    window->onRun();
    for (int i = 0; i < 3; ++i) {
        cycle(&stages);
    }
    ASSERT_EQ(window->engineState().analysis.cycleCount, 3);

    messages.answers = {MessageAnswer::Yes};
    window->onReset();
    // The count belongs to the cycle: the window only asks, the next cycle counts from 1.
    EXPECT_EQ(window->engineState().analysis.cycleCount, 3);
    cycle(&stages);
    EXPECT_EQ(window->engineState().analysis.cycleCount, 1);
    cycle(&stages);
    EXPECT_EQ(window->engineState().analysis.cycleCount, 2);
}

TEST_F(EngineWiringTest, ResetAnsweredNoLeavesTheCountRunning) {
    AudioAnalysis analysis;
    ProductionParts parts;
    parts.analysis = &analysis;
    ProductionStages stages(parts);
    window->onRun();
    cycle(&stages);
    cycle(&stages);
    messages.answers = {MessageAnswer::No};
    window->onReset();
    cycle(&stages);
    EXPECT_EQ(window->engineState().analysis.cycleCount, 3);
}

}  // namespace
}  // namespace tarvolin::testing
