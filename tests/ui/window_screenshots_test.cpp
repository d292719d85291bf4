// Every window of the program at its first size, saved as a picture under the build folder
// (tests/screenshots/), and each checked to fit a 1280-pixel-wide screen with its controls inside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "audio/debug_info.h"
#include "audio/windows/audio_settings_dialog.h"
#include "dmx/dmx_input.h"
#include "dmx/live_network_outputs.h"
#include "dmx/speed_limit.h"
#include "dmx/windows/channel_selection_dialog.h"
#include "dmx/windows/network_output_dialog.h"
#include "dmx/windows/network_output_window.h"
#include "dmx/windows/output_channels_dialog.h"
#include "dmx/windows/output_speed_dialog.h"
#include "dmx/windows/receiving_channels_dialog.h"
#include "engine/engine_state.h"
#include "scenes/scene_data.h"
#include "scenes/windows/color_picker_dialog.h"
#include "scenes/windows/dip_switch.h"
#include "scenes/windows/dip_switch_dialog.h"
#include "scenes/windows/scene_drift_dialog.h"
#include "scenes/windows/scene_window.h"
#include "scenes/windows/stage_view.h"
#include "scenes/windows/stage_window.h"
#include "scenes/windows/track_generator.h"
#include "symptoms/windows/symptom_settings_dialog.h"
#include "ui/about_dialog.h"
#include "ui/debug_info_window.h"
#include "ui/dmx_output_window.h"
#include "ui/find_dmx_channel_dialog.h"
#include "ui/info_bar.h"
#include "ui/message_box.h"
#include "ui/osc_settings_dialog.h"
#include "ui/support/desktop_fixture.h"
#include "ui/tool_tips_editor.h"
#include "ui/window_title.h"

namespace tarvolin::testing {
namespace {

// The checks in shoot() are EXPECTs, so a window that does not fit still gets its picture and the
// test goes on to the next one. The tests use ASSERT where a following line would dereference a
// null pointer or rely on a failed setup.
class WindowScreenshotsTest : public DesktopFixture {
protected:
    // Shows `window` at its first size, saves its picture and checks that it fits.
    void shoot(QWidget& window, const char* name) {
        SCOPED_TRACE(name);
        window.show();
        // show() leaves layout and paint events in the queue; they have to run before the sizes
        // below are read.
        QApplication::processEvents();
        EXPECT_LE(window.width(), 1280);
        // A layout may ask for more room than the window has now, so its minimum is checked as
        // well. A widget without a layout may report -1 here, which passes.
        EXPECT_LE(window.minimumSizeHint().width(), 1280);
        EXPECT_GE(window.width(), TitleBarWidth(window)) << "the title is not cut";
        for (const QWidget* child : window.findChildren<QWidget*>()) {
            // findChildren() goes down through all levels and also returns dialogs owned by this
            // window. Those are windows of their own, with their own coordinates, so they are
            // passed over along with hidden controls. A control clipped by its parent still counts
            // as visible and is checked.
            if (!child->isVisible() || child->window() != &window) {
                continue;
            }
            // The child's corner is translated through all its parents: a button at (10, 20) in a
            // panel at (100, 50) is checked at (110, 70).
            const QRect inWindow(child->mapTo(&window, QPoint(0, 0)), child->size());
            EXPECT_TRUE(window.rect().contains(inWindow))
                << child->metaObject()->className() << " '" << child->objectName().toStdString()
                << "' outside the window";
        }
        // save() does not create folders, so this comes first. The path is relative to the working
        // directory, and an existing folder is fine.
        QDir().mkpath(QStringLiteral("screenshots"));
        EXPECT_TRUE(window.grab().toImage().save(QStringLiteral("screenshots/%1.png").arg(name)));
    }
    // Finds an open window by type, for windows reached without an accessor. Hidden windows are
    // passed over, and the result is null when none matches, so callers must check it. With two
    // visible matches, the first in Qt's list is returned.
    template <typename T>
    static T* topLevel() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }
};

TEST_F(WindowScreenshotsTest, TheMainWindowAndItsSatellites) {
    MainWindow& w = startWindow();
    add(1);
    add(5);
    shoot(w, "main_window");
    w.onSceneSetting();
    ASSERT_NE(w.sceneWindow(), nullptr);
    shoot(*w.sceneWindow(), "scene_setting");
    w.selectRows({0});
    // The level bars as a running show draws them, one row selected.
    CycleReport levels;
    levels.cycleNumber = 1;
    levels.slotDisplay[0] = 200;
    levels.slotDisplay[1] = 90;
    // The message sent next is built without any levels, so the report has to be published before
    // it.
    w.engineState().publication.publish(levels);
    w.bus().send(Message{CycleDone{}});
    shoot(w, "main_window_levels");
    w.onSetup();
    // The lookup runs after onSetup() has returned, so the dialog must still be open at that
    // point.
    auto* setting = topLevel<SymptomSettingsDialog>();
    ASSERT_NE(setting, nullptr);
    shoot(*setting, "symptom_setting");
    w.onAudioSetting();
    shoot(*w.audioWindow(), "audio_setting");
    // The monitors with levels on their bars, as a running show draws them.
    CycleReport report;
    report.analysis.volumeAvg = 170.0f;
    report.analysis.high = 60.0f;
    report.analysis.mid = 120.0f;
    report.analysis.bass = 200.0f;
    report.analysis.beat = 255.0f;
    report.bpm3Quality = 90.0f;
    // Gives neighbouring channels clearly different levels: 0, 37, 74 and so on, with channel
    // index 7 wrapping from 259 to 3. As 37 is odd, 256 channels in a row take every byte value
    // once.
    for (std::size_t c = 0; c < report.sentFrame.size(); ++c)
        report.sentFrame[c] = static_cast<std::uint8_t>(c * 37 % 256);
    // From here on, each handler runs before the accessor of its window is dereferenced.
    w.onInfoBar();
    w.infoBar()->showLevels(report, "BPM: 128");
    shoot(*w.infoBar(), "info_bar");
    w.onOutputWindow();
    w.outputWindow()->refreshOutputBars(report.sentFrame);
    shoot(*w.outputWindow(), "dmx512_output");
    w.onBasicCalculations();
    shoot(*w.debugWindow(), "debug_info");
    w.onToolTipEditor();
    shoot(*w.toolTipsEditor(), "tool_tips_editor");
    shoot(*w.stageView().open(), "stage_view");
}

TEST_F(WindowScreenshotsTest, TheNetworkOutputWindows) {
    MainWindow& w = startWindow();
    NetworkOutputConfig art, sacn, off;
    // Parse() returns an error text, empty on success, and fills its last argument.
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, "127.0.0.1:9/0.0.1", art), "");
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Sacn, "multicast/7", sacn), "");
    // sACN priorities run from 0 to 200 with 100 as the default, so this one is visibly not the
    // default.
    sacn.priority = 150;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, "10.0.0.5/1.2.3", off), "");
    // Channels 257 to 512, the upper half of a universe: 257 + 256 - 1 = 512.
    off.firstChannel = 257;
    off.channelCount = 256;
    off.enabled = false;
    NetworkOutputConfig ola;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Ola, "3", ola), "");
    LiveNetworkOutputs& live = w.liveShow().liveNetworkOutputs();
    live.apply({art, sacn, off, ola});
    // Waits for the first output to leave Starting, in up to 5000 sleeps of at least 1 ms, so
    // about five seconds or more before giving up.
    for (int i = 0; i < 5000 && live.status()[0].state == NetworkOutputStatus::State::Starting; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop also ends when its tries run out, so the state is checked again. Any state other
    // than Starting is accepted.
    ASSERT_NE(live.status()[0].state, NetworkOutputStatus::State::Starting)
        << "the output set was never handed over";
    w.onNetworkOutput();
    ASSERT_NE(w.networkOutputWindow(), nullptr);
    shoot(*w.networkOutputWindow(), "network_output");
    NetworkOutputDialog edit(sacn, 100, {});
    shoot(edit, "network_output_edit");
}

// These dialogs are built directly, without a main window. The objects handed to them are declared
// first, so they are destroyed after the dialogs.
TEST_F(WindowScreenshotsTest, TheDialogs) {
    FindDmxChannelDialog finder;
    shoot(finder, "find_dmx_channel");
    AboutDialog about(QStringLiteral("https://tarvolin.example/"), 18, 6);
    shoot(about, "about");
    SpeedTables tables;
    OutputSpeedDialog speed(tables);
    shoot(speed, "dmx_output_speed");
    std::int32_t first = 1;
    std::int32_t last = 512;
    OutputChannelsDialog channels(first, last);
    shoot(channels, "output_dmx_setting");
    DmxReceiver receiver;
    ReceivingChannelsDialog receiving(receiver);
    shoot(receiving, "receiving_channels");
    DmxUniverse marks{};
    DmxUniverse shown{};
    ChannelSelectionDialog selection(marks, shown);
    shoot(selection, "select_dmx_channels");
    // The callback ignores the colour, as only the look of the dialog matters here.
    ColorPickerDialog picker([](const ColorRequest&) {});
    shoot(picker, "color_picker");
    SceneDriftDialog drift;
    shoot(drift, "scene_drift");
    SceneData scene{};
    ChaseData chase{};
    chase.makeEmpty();
    AxisChannelSets axis{};
    TrackGenerator track(scene, chase, axis, nullptr, 1);
    shoot(track, "track_generator");
    DipSwitchDialog dip(QStringLiteral("https://tarvolin.example/"));
    // 301 is 256 + 32 + 8 + 4 + 1, so five of its nine bits are set and four are clear.
    dip.dipSwitch().setValue(301);
    shoot(dip, "dip_switch");
    MessageBox box;
    // The text is set before the window is shown, so the fit is checked with the message in place.
    box.prepare(QStringLiteral("Interface USB-DMX512 write error."),
                MessageBox::kStyleIconInformation);
    shoot(box, "message_box");
    OscSettingsDialog osc(OscSettings{}, QStringLiteral("Not receiving."));
    shoot(osc, "osc");
}

}  // namespace
}  // namespace tarvolin::testing
