// The dialogs from the keyboard: every button has a mnemonic (OK and Cancel answer Enter and
// Escape), every field has a label whose mnemonic reaches it, and no two share a letter.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
#include "scenes/scene_data.h"
#include "scenes/windows/color_picker_dialog.h"
#include "scenes/windows/dip_switch_dialog.h"
#include "scenes/windows/scene_drift_dialog.h"
#include "scenes/windows/scene_window.h"
#include "scenes/windows/track_generator.h"
#include "symptoms/windows/symptom_settings_dialog.h"
#include "ui/about_dialog.h"
#include "ui/find_dmx_channel_dialog.h"
#include "ui/message_box.h"
#include "ui/osc_settings_dialog.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/qt_app.h"
#include "ui/tool_tips_editor.h"

namespace tarvolin::testing {
namespace {

bool isField(const QWidget& w) {
    if (qobject_cast<const QAbstractSpinBox*>(&w) || qobject_cast<const QComboBox*>(&w) ||
        qobject_cast<const QSlider*>(&w))
        return true;
    // The line edit inside a spin box or an editable list is reached through its owner.
    return qobject_cast<const QLineEdit*>(&w) &&
           !qobject_cast<const QAbstractSpinBox*>(w.parentWidget()) &&
           !qobject_cast<const QComboBox*>(w.parentWidget());
}

// What keeps the window's controls out of reach of Alt and a letter.
std::vector<std::string> keyboardFaults(QWidget& window) {
    window.show();
    QApplication::processEvents();
    std::vector<std::string> faults;
    std::map<int, std::string> taken;
    auto take = [&](const QString& text, const std::string& what) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        if (mnemonic.isEmpty()) {
            faults.push_back(what + ": no mnemonic");
            return;
        }
        if (const auto [at, fresh] = taken.emplace(mnemonic[0].toCombined(), what); !fresh)
            faults.push_back(what + ": the letter of " + at->second);
    };
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        const QString text = b->text();
        if (!b->isVisible() || !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))) ||
            text == QLatin1String("OK") || text == QLatin1String("Cancel"))
            continue;
        take(text, "button '" + text.toStdString() + "'");
    }
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    for (QWidget* field : window.findChildren<QWidget*>()) {
        if (!field->isVisible() || !isField(*field))
            continue;
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [&](const QLabel* l) { return l->buddy() == field; });
        const std::string what = std::string(field->metaObject()->className()) + " '" +
                                 field->objectName().toStdString() + "'";
        if (label == labels.end())
            faults.push_back(what + ": no label leads to it");
    }
    for (const QLabel* label : labels) {
        if (label->isVisible() && label->buddy())
            take(label->text(), "label '" + label->text().toStdString() + "'");
    }
    return faults;
}

class DialogMnemonicsTest : public DesktopFixture {
protected:
    // `unlabelled`: fields that sit in the row of a labelled one, a Tab away from it.
    // `leftToTheMouse`: captions of buttons that are meant to go without a letter, where the
    // window has more captions than letters to give them.
    void check(QWidget& window, const char* name, int unlabelled = 0,
               const std::vector<std::string>& leftToTheMouse = {}) {
        SCOPED_TRACE(name);
        int withoutLabel = 0;
        for (const std::string& fault : keyboardFaults(window)) {
            if (fault.ends_with(": no label leads to it") && withoutLabel++ < unlabelled)
                continue;
            if (std::any_of(leftToTheMouse.begin(), leftToTheMouse.end(),
                            [&](const std::string& caption) {
                                return fault == "button '" + caption + "': no mnemonic";
                            }))
                continue;
            ADD_FAILURE() << name << ": " << fault;
        }
    }
};

TEST_F(DialogMnemonicsTest, EveryButtonAndFieldHasALetterOfItsOwn) {
    MainWindow& w = startWindow();
    add(1);
    w.selectRows({0});
    w.onSetup();
    QWidget* setting = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<SymptomSettingsDialog*>(widget) && widget->isVisible())
            setting = widget;
    ASSERT_NE(setting, nullptr);
    check(*setting, "symptom setting");
    w.onAudioSetting();
    check(*w.audioWindow(), "audio setting");
    w.onToolTipEditor();
    check(*w.toolTipsEditor(), "tool tips editor");
    w.onNetworkOutput();
    check(*w.networkOutputWindow(), "network output");
    NetworkOutputDialog edit(NetworkOutputConfig{}, 100, {});
    check(edit, "network output edit");
    FindDmxChannelDialog finder;
    check(finder, "find DMX channel");
    SpeedTables tables;
    OutputSpeedDialog speed(tables);
    check(speed, "DMX output speed");
    std::int32_t first = 1, last = 512;
    OutputChannelsDialog channels(first, last);
    check(channels, "output channels");
    DmxReceiver receiver;
    ReceivingChannelsDialog receiving(receiver);
    check(receiving, "receiving channels");
    ColorPickerDialog picker([](const ColorRequest&) {});
    check(picker, "color picker", 2);  // the green and blue values
    SceneDriftDialog drift;
    check(drift, "scene drift");
    DipSwitchDialog dip(QStringLiteral("https://tarvolin.example/"));
    check(dip, "dip switch", 1);  // its one field, without a caption, has the focus
    OscSettingsDialog osc(OscSettings{}, QStringLiteral("Not receiving."));
    check(osc, "OSC");

    // The faders and their values (16 each), the block slider and the two name fields stand
    // under their own channel numbers and beside their own Save buttons.
    w.onSceneSetting();
    check(*w.sceneWindow(), "scene setting", 2 * SceneWindow::kFaders + 3,
          {"Open File", "Insert File"});
    SceneData scene{};
    ChaseData chase{};
    AxisChannelSets axis{};
    TrackGenerator track(scene, chase, axis, nullptr, 1);
    check(track, "track generator", 1);  // the path's shape, beside "Set Path", which applies it
}

// The scene window's two live commands answer their letters while their captions blink.
TEST_F(DialogMnemonicsTest, TheSceneWindowsLettersWorkWhileItsCaptionsBlink) {
    MainWindow& w = startWindow();
    w.show();
    w.onSceneSetting();
    SceneWindow& scene = *w.sceneWindow();
    QApplication::setActiveWindow(&scene);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene));
    auto pressed = [&](Qt::Key key, const std::function<bool()>& done) {
        QTest::keyClick(&scene, key, Qt::AltModifier);
        // A button shows itself pressed for a moment before it clicks.
        return QTest::qWaitFor(done, 5000);
    };
    EXPECT_TRUE(pressed(Qt::Key_Y, [&] { return scene.chasePlaying(); })) << "Alt+Y: Play Chase";
    for (int i = 0; i < 2 && !scene.playButton().text().isEmpty(); ++i)
        scene.blinkTick();
    ASSERT_EQ(scene.playButton().text(), "") << "the caption blinks";
    EXPECT_TRUE(pressed(Qt::Key_Y, [&] { return !scene.chasePlaying(); }))
        << "Alt+Y with the caption blank";
    EXPECT_TRUE(pressed(Qt::Key_A, [&] { return scene.sceneActive(); })) << "Alt+A: Active";
    QTest::keyClick(&scene, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), &scene.fadeTime()) << "Alt+F: Fade Time";
}

// Alt and a label's letter takes the focus to its field; a button's letter presses it.
TEST_F(DialogMnemonicsTest, AltAndTheLetterReachTheFieldAndTheBox) {
    qtApp();
    OscSettingsDialog osc(OscSettings{}, QStringLiteral("Not receiving."));
    osc.show();
    QApplication::setActiveWindow(&osc);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&osc));
    ASSERT_FALSE(osc.enableBox().isChecked());
    QTest::keyClick(&osc, Qt::Key_T, Qt::AltModifier);
    // A button shows itself pressed for a moment before it clicks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return osc.enableBox().isChecked(); }, 5000))
        << "Alt+T: Take commands and send beats over OSC";
    QTest::keyClick(&osc, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), &osc.outputEdit()) << "Alt+S: Send beats to";
    QTest::keyClick(&osc, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(osc.portBox().hasFocus()) << "Alt+P: Port";
}

}  // namespace
}  // namespace tarvolin::testing
