// The Audio Setting window over scripted sound cards: what the start-up lists, selects and
// reports, its controls reaching the analysis through the cycle display, the latency test broken
// off by hiding the window, "Now", opening and placing it, and config.dat at the end.
#include <gtest/gtest.h>

#include <numeric>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "audio/wave_capture.h"
#include "audio/windows/audio_settings_dialog.h"
#include "engine/message.h"
#include "persistence/config_file.h"
#include "persistence/settings_file.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "ui/desktop_runtime.h"
#include "ui/dmx_output_window.h"
#include "ui/info_bar.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

// Stands in for real sound output and keeps what the tests ask about. play() and playPrepared()
// both append to `played`, so a tone counts whichever way it was started. stopAll() just counts
// calls and leaves `played` alone, and both bool methods report success.
class RecordingPlayer final : public SoundPlayer {
public:
    bool play(const std::string& path) override {
        played.push_back(path);
        return true;
    }
    bool prepare(const std::string& path) override {
        prepared = path;
        return true;
    }
    void playPrepared() override { played.push_back(prepared); }
    void stopAll() override { ++stops; }
    std::string prepared;
    std::vector<std::string> played;
    int stops = 0;
};

// A card with three standard inputs. With a non-empty `openError` the same card is still listed
// but cannot be opened, which is how the fall-back case is set up.
ScriptedCard card(const char* name, const char* openError = "") {
    return {name, std::vector<std::string>{"Line", "Mic", "Stereo Mix"}, 0, openError};
}

QStringList items(const QComboBox& list) {
    QStringList result;
    for (int i = 0; i < list.count(); ++i) {
        result << list.itemText(i);
    }
    return result;
}

// The devices are handed to the runtime as raw pointers, so this fixture has to keep them alive
// for as long as the runtime and the window over it exist. start() may be called several times in
// one test; each call builds the devices, the runtime and the window anew in the same folder, so
// files from an earlier start are still there.
class AudioWindowTest : public DesktopFixture {
protected:
    // The main window over scripted cards and `interfaces` virtual USB-DMX512 interfaces,
    // started with `config` as config.dat.
    MainWindow& start(std::vector<ScriptedCard> cards, ConfigData config, int interfaces = 1) {
        // The old window goes first, then its runtime, and only then are the devices replaced
        // below. In another order the runtime would be left with pointers to a destroyed bus or
        // sound card.
        window.reset();
        runtime.reset();
        writeFile("config.dat", SerializeConfig(config));
        ftdi = std::make_unique<VirtualFtdiBus>(clock, interfaces);
        sound = std::make_unique<ScriptedSoundDevices>(std::move(cards));
        RuntimeDevices devices;
        devices.sound = sound.get();
        devices.ftdi = ftdi.get();
        devices.player = &player;
        runtime = std::make_unique<DesktopRuntime>(clock, folder, "", devices);
        return startWindowOver(*runtime);
    }
    AudioSettingsDialog& audio() { return *window->audioWindow(); }
    // One cycle as the periodic timer runs it, without its cycle-done message: the tests run
    // the cycle display themselves.
    void tick() {
        // `env` is a copy, so clearing its bus affects this one cycle and not the live show's own
        // environment.
        CycleEnvironment env = window->liveShow().environment();
        env.bus = nullptr;
        ProcessingTick(window->engineState(), env);
    }
    // Each queued message is a pair of text and title. Filtering by the two sound titles keeps
    // their order and stops other start-up messages from upsetting the comparisons.
    std::vector<std::pair<std::string, std::string>> soundMessages() const {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& m : window->queuedMessages()) {
            if (m.second == "Sound" || m.second == "Sound Analyses") {
                result.push_back(m);
            }
        }
        return result;
    }
    // The window belongs to the base fixture and would otherwise outlive the runtime and devices,
    // since members of a derived class are destroyed before those of its base. Hence the explicit
    // reset here, window before runtime.
    void TearDown() override {
        window.reset();
        runtime.reset();
        DesktopFixture::TearDown();
    }

    RecordingPlayer player;
    std::unique_ptr<VirtualFtdiBus> ftdi;
    std::unique_ptr<ScriptedSoundDevices> sound;
    std::unique_ptr<DesktopRuntime> runtime;
};

TEST_F(AudioWindowTest, StartUpListsTheDevicesSelectsTheConfigurationAndReportsWhatIsMissing) {
    const std::string noStandard =
        "  This sound device doesn\u2019t have standard windows\naudio input. For setting use your "
        "sound card driver.";
    // No input list at all, as opposed to a list of names. The window then offers the single entry
    // "Universal input", and the message about it is expected only when no interface is connected.
    const ScriptedCard withoutInputs{"Card B", std::nullopt, 0, ""};
    struct Case {
        const char* name;
        std::vector<ScriptedCard> cards;
        int interfaces;
        std::vector<std::pair<std::string, std::string>> queued;
        QStringList cardItems;
        QStringList inputItems;
        // Both count from 0, and -1 means that nothing is selected. Without a card the card list
        // is empty, hence -1, while the line is still 0 because "Universal input" is there to be
        // selected.
        int card, line;  // selected after start-up
        // Text that statistic.txt must contain after the start, or null when the log is not
        // checked.
        const char* logLine;
    };
    const QStringList threeInputs = {"Line", "Mic", "Stereo Mix"};
    const Case cases[] = {
        {"the configured card and line",
         {card("System default mixer"), card("Card A")},
         1,
         {},
         {"System default mixer", "Card A"},
         threeInputs,
         1,
         2,
         nullptr},
        {"no card at all",
         {},
         1,
         {{"Could not recognise sound devices.", "Sound"},
          {"Could not set sound device.", "Sound"}},
         {},
         {"Universal input"},
         -1,
         0,
         "Could not recognise sound devices."},
        {"a card without standard inputs, no interface",
         {card("System default mixer"), withoutInputs},
         0,
         {{noStandard, "Sound Analyses"}},
         {"System default mixer", "Card B"},
         {"Universal input"},
         1,
         0,
         nullptr},
        {"the same with an interface connected",
         {card("System default mixer"), withoutInputs},
         1,
         {},
         {"System default mixer", "Card B"},
         {"Universal input"},
         1,
         0,
         nullptr},
        // The window shows what records after the fall-back, and config.dat keeps that.
        {"the configured card fails",
         {card("System default mixer"), card("Card A", "Device or resource busy")},
         1,
         {{"Could not set sound device.", "Sound"}, {"Default sound device is used.", "Sound"}},
         {"System default mixer", "Card A"},
         threeInputs,
         0,
         0,
         "Default sound device is used."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is shared by the cases, so the log is removed first; a line found below was
        // then written by this case's start.
        std::remove(file("statistic.txt").c_str());
        ConfigData config;
        config.soundDevice = 1;
        config.inputLine = 2;
        config.inputVolume = 30;
        config.autoVolume = 0;
        config.autoEqualizer = 0;
        // A limit is configured although automatic volume is off. The field must still show 9, so
        // that the number is not lost while the option is unused.
        config.maxGain = 9;
        config.statisticsInterval = 10;
        start(c.cards, config, c.interfaces);
        ASSERT_NE(window->audioWindow(), nullptr);
        EXPECT_FALSE(audio().isVisible()) << "created hidden";
        EXPECT_FALSE(window->audioSettingAction()->isChecked());
        EXPECT_EQ(soundMessages(), c.queued);
        EXPECT_EQ(items(audio().soundCards()), c.cardItems);
        EXPECT_EQ(items(audio().recordInputs()), c.inputItems);
        EXPECT_EQ(audio().soundCardSelection(), c.card);
        EXPECT_EQ(audio().recordInputSelection(), c.line);
        EXPECT_EQ(audio().volume(), 30);
        EXPECT_FALSE(audio().autoVolume());
        EXPECT_FALSE(audio().autoEqualizer());
        EXPECT_EQ(audio().maxGainField().text(), "9");
        EXPECT_EQ(audio().maxGainValue(), 9);
        if (c.logLine) {
            EXPECT_NE(readFile("statistic.txt").find(c.logLine), std::string::npos);
        }
    }
}

// The controls are set, one cycle display runs, and the analysis settings must then hold the
// result. The maximum gain combines two controls: -1 when automatic volume is off, otherwise the
// number in the field, where 0 stands for no limit. "0x10" gives 16 because the text is read with
// base detection, and "loud" gives 0.
TEST_F(AudioWindowTest, TheControlsReachTheAnalysisThroughTheCycleDisplay) {
    struct Case {
        int slider;
        bool autoVolume;
        const char* maxGainText;
        bool equalizer;
        int inputMultiply;
        int maxGain;
    };
    const Case cases[] = {
        {0, true, "0", true, 0, 0},  // automatic gain without limit, but silenced
        {100, false, "0", false, 100, -1},
        {50, false, "7", true, 50, -1},  // no automatic gain whatever the number
        {50, true, "7", true, 50, 7},
        {50, true, "loud", true, 50, 0},  // not a number: no limit
        {50, true, "0x10", true, 50, 16},
    };
    // One window serves every case, so each case sets all four controls; none depends on what the
    // one before left behind.
    start({card("System default mixer")}, ConfigData{});
    AudioGainSettings& gain = runtime->analysis().settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxGainText);
        audio().volumeSlider().setValue(c.slider);
        audio().autoVolumeBox().setChecked(c.autoVolume);
        audio().maxGainField().setText(QString::fromUtf8(c.maxGainText));
        audio().equalizerBox().setChecked(c.equalizer);
        window->cycleDisplay();
        EXPECT_EQ(gain.inputMultiply.load(), c.inputMultiply);
        EXPECT_EQ(gain.maxGain.load(), c.maxGain);
        EXPECT_EQ(gain.autoEqualizer.load(), c.equalizer);
    }

    // The slider at 0 silences what the cycle analyses; back at 50 the level is the input's.
    const std::vector<std::int16_t> loud(512, 8000);
    // With automatic gain off the slider alone decides the level. 512 samples of 8000 give 8000 at
    // slider 50, which leaves the input as it is, and 0 at slider 0.
    audio().autoVolumeBox().setChecked(false);
    for (const int slider : {0, 50}) {
        audio().volumeSlider().setValue(slider);
        // The display has to run before the tick: it carries the slider to the analysis, and the
        // tick then analyses the delivered samples with that setting.
        window->cycleDisplay();
        sound->deliver(loud);
        tick();
        EXPECT_EQ(window->engineState().publication.read().gainedLevel,
                  slider == 0 ? 0.0f : 8000.0f)
            << slider;
    }
}

// The test walks through the hand-over between window and cycle: the button or the hiding is
// noticed by the next cycle display, which switches `latencyTestOn`, and the tick after that
// starts the tone or resets the figures.
TEST_F(AudioWindowTest, HidingTheWindowDuringALatencyTestStopsItAndResetsTheFigures) {
    start({card("System default mixer")}, ConfigData{});
    EngineState& state = window->engineState();
    window->bus().send(Message{Request{RequestSelector::Key, 0x41}});  // F3
    ASSERT_TRUE(audio().isVisible());
    audio().latencyButton().click();
    window->cycleDisplay();
    EXPECT_TRUE(state.latencyTestOn.load());
    tick();
    // An assertion that ends the test, because the next line reads element 0.
    ASSERT_EQ(player.played.size(), 1u) << "the test tone";
    EXPECT_NE(player.played[0].find("sin2kHz.wav"), std::string::npos);

    // Figures as measurements left them; the window shows them while the test runs.
    state.latencyMinMs = 41.5;
    state.latencyMaxMs = 60.25;
    state.latencyAvgMs = 50.0;
    // No tone has been heard by this tick, so it leaves the three figures as they were set and the
    // display can show them.
    tick();
    window->cycleDisplay();
    const QString shown = "Latency: Min = 41.50 ms, Max = 60.25 ms, Average = 50.00 ms";
    EXPECT_EQ(audio().latencyText(), shown);

    // "Close" hides the window and unchecks its item; the next cycle display ends the test.
    for (QPushButton* b : audio().findChildren<QPushButton*>()) {
        if (WithoutMnemonic(b->text()) == "Close") {
            b->click();
        }
    }
    EXPECT_FALSE(audio().isVisible());
    EXPECT_FALSE(window->audioSettingAction()->isChecked());
    window->cycleDisplay();
    EXPECT_FALSE(state.latencyTestOn.load());
    // At least one stop, not exactly one: the test does not fix how often the player is told to
    // stop.
    EXPECT_GE(player.stops, 1);
    // The first cycle with the test off puts the starting figures back. The minimum starts at 1000
    // and the maximum at 0 so that the first measurement, 60 ms in the next test, replaces both.
    tick();
    EXPECT_EQ(state.latencyMinMs, 1000.0);
    EXPECT_EQ(state.latencyMaxMs, 0.0);
    EXPECT_EQ(state.latencyAvgMs, 0.0);
    EXPECT_EQ(audio().latencyText(), shown) << "the text keeps its last value";
}

// Latency is the clock time from the cycle that starts the tone to the cycle that hears it. The
// first tone starts at 20 ms, one quiet cycle adds 20 and the loud one 40, which gives 60. The
// second starts on the quiet cycle after that and is heard 61 ms later. The average then moves a
// twentieth of the way, 60 + 1/20 = 60.05, where a plain mean would give 60.50.
TEST_F(AudioWindowTest, TheLatencyTextFollowsEachToneHeard) {
    start({card("System default mixer")}, ConfigData{});
    window->bus().send(Message{Request{RequestSelector::Key, 0x41}});  // F3
    // Automatic gain is switched off so that the quiet cycles cannot change how loud the returning
    // tone appears.
    audio().autoVolumeBox().setChecked(false);
    audio().latencyButton().click();
    window->cycleDisplay();
    const std::vector<std::int16_t> quiet(512, 0);
    // A 12 kHz sine at 44100 samples per second with a peak of 16000, about half the 16-bit range,
    // so the conversion cannot overflow.
    std::vector<std::int16_t> loud(512);  // the test tone coming back loud, high enough to count
    for (std::size_t i = 0; i < loud.size(); ++i)
        loud[i] = static_cast<std::int16_t>(16000.0 * std::sin(2.0 * M_PI * 12000.0 * i / 44100.0));
    struct Step {
        double heardAfterMs;  // 0: a quiet cycle
        const char* shown;
    };
    // The tone starts on the first cycle and again on the first after each one heard.
    const Step steps[] = {
        {0, "Latency: Min = 1000.00 ms, Max = 0.00 ms, Average = 0.00 ms"},
        {0, "Latency: Min = 1000.00 ms, Max = 0.00 ms, Average = 0.00 ms"},
        {40, "Latency: Min = 60.00 ms, Max = 60.00 ms, Average = 60.00 ms"},
        {0, "Latency: Min = 60.00 ms, Max = 60.00 ms, Average = 60.00 ms"},
        {61, "Latency: Min = 60.00 ms, Max = 61.00 ms, Average = 60.05 ms"},
        {0, "Latency: Min = 60.00 ms, Max = 61.00 ms, Average = 60.05 ms"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        // The clock moves before the tick, since the tick takes the time at which the tone starts
        // or is heard. Quiet steps advance by one 20 ms cycle.
        clock.advanceMs(step.heardAfterMs > 0 ? step.heardAfterMs : 20);
        sound->deliver(step.heardAfterMs > 0 ? loud : quiet);
        tick();
        window->cycleDisplay();
        EXPECT_EQ(audio().latencyText().toStdString(), step.shown);
    }
}

// Run once without and once with the button, each from a fresh start, because the long average
// must begin at its initial 6400 both times. "Now" brings it to the short average, set to 3000
// here; the tolerance of 5 allows for the drift of the one silent cycle.
TEST_F(AudioWindowTest, NowLetsTheAutomaticGainFollowTheCurrentLevel) {
    for (const bool now : {false, true}) {
        SCOPED_TRACE(now);
        start({card("System default mixer")}, ConfigData{});
        AudioGainState& gain = runtime->analysis().gain();
        gain.shortAvg = 3000.0;
        if (now) {
            audio().nowButton().click();
        }
        tick();
        // Silence keeps the reference nearly where it was or where "Now" put it.
        EXPECT_NEAR(gain.longAvg, now ? 3000.0 : 6400.0, 5.0);
    }
}

TEST_F(AudioWindowTest, TheMenuItemAndF3OpenTheWindowAndTheLayoutsPlaceIt) {
    start({card("System default mixer")}, ConfigData{});
    QAction* item = window->audioSettingAction();
    EXPECT_EQ(ItemText(*item), "Audio Setting");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_EQ(item->menu(), nullptr);
    EXPECT_TRUE(window->windowsMenu()->actions().contains(item));
    EXPECT_TRUE(audio().screen()->availableGeometry().contains(audio().frameGeometry()))
        << "where the Default layout of the first run puts it";

    // The layout is applied while the window is still hidden, and the position is checked after
    // opening: showing it must not move it elsewhere.
    window->onWindowsLayout(WindowLayout::LeftTop);
    item->trigger();
    EXPECT_TRUE(audio().isVisible());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(audio().pos(), QPoint(0, 0)) << "the layout holds on the first opening";
    // Closing by "Cancel" has to uncheck the menu item as well, or the next trigger would toggle
    // it the wrong way.
    audio().reject();  // "Cancel"
    EXPECT_FALSE(audio().isVisible());
    EXPECT_FALSE(item->isChecked());

    window->bus().send(Message{Request{RequestSelector::Key, 0x41}});
    EXPECT_TRUE(audio().isVisible());
    EXPECT_TRUE(item->isChecked());
    window->show();
    window->onWindowsLayout(WindowLayout::Default);
    EXPECT_TRUE(StandApart({window.get(), &audio(), window->infoBar(), window->outputWindow()}));
}

// Choices are made in the window, the program is shut down and config.dat is read back. No cycle
// display runs in between, so shutDown() itself has to pick up the controls' current state.
TEST_F(AudioWindowTest, ConfigAtTheEndCarriesTheWindowsChoices) {
    ConfigData config;
    config.soundDevice = 1;
    config.statisticsInterval = 10;
    start({card("System default mixer"), card("Card A"), card("Card B")}, config);
    audio().soundCards().setCurrentIndex(2);
    // The handler is called directly because setCurrentIndex() does not emit `activated`, the
    // signal QComboBox keeps for a choice made by the user.
    audio().onSoundCardChanged();
    EXPECT_EQ(sound->openCard(), 2) << "choosing a card opens it";
    audio().recordInputs().setCurrentIndex(1);
    audio().onRecordInputChanged();
    // The pair is card and line. The card was chosen first, so the line is selected on card 2.
    EXPECT_EQ(sound->selections().back(), (std::pair<int, int>{2, 1}));
    audio().volumeSlider().setValue(70);
    audio().autoVolumeBox().setChecked(false);
    audio().maxGainField().setText("12");
    audio().equalizerBox().setChecked(false);
    window->shutDown();

    ConfigData written;
    ASSERT_EQ(ReadConfig(folder, written), ConfigReadResult::Read);
    EXPECT_EQ(written.soundDevice, 2);
    EXPECT_EQ(written.inputLine, 1);
    EXPECT_EQ(written.inputVolume, 70);
    EXPECT_EQ(written.autoVolume, 0);
    EXPECT_EQ(written.maxGain, 12);
    EXPECT_EQ(written.autoEqualizer, 0);
    EXPECT_NE(readFile("statistic.txt")
                  .find("Config at the end: S.Card=2, Input=1, InputVol=70, AutoVol=0, Mode=0"),
              std::string::npos);

    // A window that never came up has no Audio Setting window: config.dat stays as it was.
    window.reset();
    // Removed so that its presence at the end proves this second shutDown() wrote it.
    std::remove(file("last.tvl").c_str());
    const std::string before = readFile("config.dat");
    makeWindow().shutDown();
    EXPECT_EQ(readFile("config.dat"), before);
    EXPECT_FALSE(readFile("last.tvl").empty()) << "the last project is written regardless";
}

// The stream holds 712 samples numbered 1 to 712. In block mode the cycle sees the complete block
// 1 to 512 and the other 200 wait for theirs to fill. With low latency it sees the last 512, from
// index 200 (value 201) to 712. Nothing new is delivered between the two ticks, so the difference
// comes from the option alone.
TEST_F(AudioWindowTest, LowLatencyAnalysisIsKeptInTheSettingsAndTheCycleAnalysesTheNewestSamples) {
    start({card("System default mixer")}, ConfigData{});
    EXPECT_FALSE(audio().lowLatencyBox().isChecked()) << "blocks by default";
    std::vector<std::int16_t> stream(512 + 200);
    std::iota(stream.begin(), stream.end(), std::int16_t{1});
    sound->deliver(stream);
    tick();
    EXPECT_EQ(window->engineState().audioSnapshot[0], 1) << "the newest complete block";

    audio().lowLatencyBox().setChecked(true);
    tick();
    EXPECT_EQ(window->engineState().audioSnapshot[0], stream[200]);
    EXPECT_EQ(window->engineState().audioSnapshot[511], stream.back());
    // A fresh object reads the file from disk, which shows that ticking the box saved the choice
    // at once, without a shutdown.
    SettingsFile settings;
    settings.load(SettingsFile::PathIn(folder));
    EXPECT_EQ(settings.integer(kSettingsSection, kLowLatencyAnalysis), 1);

    // The next start of the program keeps it.
    start({card("System default mixer")}, ConfigData{});
    EXPECT_TRUE(audio().lowLatencyBox().isChecked());
    // The box and the capture are checked separately: a restored tick mark would be of no use if
    // the capture still delivered blocks.
    EXPECT_TRUE(runtime->soundCapture()->lowLatency());
}

TEST(SoundMixerCommands, TheDesktopsOwnSettingsComeBeforeTheStandAloneMixers) {
    using Commands = std::vector<std::vector<std::string>>;
    const Commands mixers{{"pavucontrol"}, {"pwvucontrol"}, {"pavucontrol-qt"}};
    // Builds the expected list: one command, the program followed by its arguments, ahead of the
    // three stand-alone mixers.
    auto with = [&](std::vector<std::string> first) {
        Commands all{std::move(first)};
        all.insert(all.end(), mixers.begin(), mixers.end());
        return all;
    };
    EXPECT_EQ(SoundMixerCommands(""), mixers);
    EXPECT_EQ(SoundMixerCommands("XFCE"), mixers);
    // The desktop's name may be one entry of a colon-separated list, so GNOME has to be found
    // inside "ubuntu:GNOME".
    EXPECT_EQ(SoundMixerCommands("ubuntu:GNOME"), with({"gnome-control-center", "sound"}));
    EXPECT_EQ(SoundMixerCommands("KDE"), with({"systemsettings", "kcm_pulseaudio"}));
}

TEST_F(AudioWindowTest, WindowsMixerTriesEachMixerAndSaysSoWhenNoneStarts) {
    MainWindow& w = start({card("System default mixer")}, ConfigData{});
    AudioSettingsDialog& audio = *w.audioWindow();
    // Drops whatever start-up reported, so that the counts below cover the mixer's messages alone.
    messages.shown.clear();
    // Pins the desktop to one without a settings command of its own. The list is then the three
    // mixers, whatever desktop the tests run on.
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");
    std::vector<std::string> tried;
    int startsAt = -1;  // the attempt that starts; -1: none does
    // `tried` and `startsAt` are captured by reference, so the second half of the test changes the
    // outcome without installing a new starter. The attempt just recorded has index size - 1,
    // which is never -1, so that value makes every attempt fail.
    audio.setMixerStarter([&](const std::vector<std::string>& command) {
        tried.push_back(command.front());
        return static_cast<int>(tried.size()) - 1 == startsAt;
    });

    audio.onWindowsMixer();
    EXPECT_EQ(tried, (std::vector<std::string>{"pavucontrol", "pwvucontrol", "pavucontrol-qt"}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "No sound mixer could be started. Install pavucontrol or pwvucontrol, or open the "
              "sound settings of the desktop.");
    EXPECT_EQ(messages.shown[0].title, "Windows Mixer");

    tried.clear();
    // The second attempt, index 1, succeeds, so the third mixer must not be tried.
    // `messages.shown` is not cleared, and its count of 1 is still the message from the first
    // half.
    startsAt = 1;
    audio.onWindowsMixer();
    EXPECT_EQ(tried, (std::vector<std::string>{"pavucontrol", "pwvucontrol"}));
    EXPECT_EQ(messages.shown.size(), 1u) << "a mixer that starts says nothing";
    // The variable belongs to the whole process and would otherwise carry over into tests that run
    // later.
    qunsetenv("XDG_CURRENT_DESKTOP");
}

}  // namespace
}  // namespace tarvolin::testing
