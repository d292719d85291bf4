// The symptom setting window on its own: a table with one symptom, a message bus whose handler
// records what the window sends (and reads the table as the main window does, which would hang if
// the window sent while holding the table's lock), and a working directory of the test's own.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/message_bus.h"
#include "scenes/scene_files.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"
#include "symptoms/windows/symptom_settings_dialog.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/qt_app.h"

namespace tarvolin::testing {
namespace {

// Drives the setting window directly against a table with one row and checks what reaches that row
// and what goes over the bus. A test prepares row 0 with edit(), shows it with open(), acts on the
// widgets, and reads the outcome from entry(), main->sent and messages.shown. Sent keeps each
// message beside row 0's target at the moment of handling, which lets a test prove that the entry
// was written before the main window was told. The helpers lock the table one call at a time,
// because the window needs that lock while it is operated.
struct Sent {
    Message message;
    std::string targetName;  // of row 0's entry while the message was handled
};

class RecordingMain final : public MessageHandler {
public:
    explicit RecordingMain(SymptomTable& table) : table_(table) {}
    int handleMessage(const Message& m) override {
        auto guard = table_.lock();
        sent.push_back({m, guard->row(0).targetName});
        return 0;
    }
    std::vector<Sent> sent;

private:
    SymptomTable& table_;
};

class SettingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // mkdtemp replaces the X characters in place, hence a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/tarvolin-setting-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        setUserMessages(&messages);
        // Each object is given one made before it: the recorder gets the table, the bus the
        // recorder, the window the table and the bus.
        main = std::make_unique<RecordingMain>(table);
        bus = std::make_unique<QueuedMessageBus>(*main);
        window = std::make_unique<SymptomSettingsDialog>(table, *bus);
        auto guard = table.lock();
        ClearSymptomTable(*guard);
        AddSymptom(*guard, 0, kBeatDetectionI);
    }
    void TearDown() override {
        // The window goes first, while the bus, the recorder and the message script it can reach
        // still exist.
        window.reset();
        setUserMessages(nullptr);
        std::filesystem::current_path(previous_);
        // With an error code, remove_all reports a failure instead of throwing, so leftovers in
        // /tmp do not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Opens the window on row 0 as "Setup" does, with the catalogue's labels of `kind`.
    void open(int kind = kBeatDetectionI, int cyclePeriod = 20) {
        const SymptomKindInfo& info = kSymptomCatalogue[static_cast<std::size_t>(kind)];
        window->setEditedRow(0);
        window->setWindowTitleText(QStringLiteral("Symptom Setting - 0. ") + info.name);
        window->setLabels(info.slider1Label, info.slider2Label);
        window->setTimeFactor(static_cast<float>(info.timeFactor));
        window->setCyclePeriod(cyclePeriod);
        {
            // The lock covers the copy alone: openWindow() must run unlocked, since the window
            // reads the table itself.
            auto guard = table.lock();
            window->chaseCopy() = guard->row(0).chase.values;
        }
        window->openWindow();
        main->sent.clear();
        messages.shown.clear();
    }
    void reopen() {
        window->closeWindow();
        open();
    }
    // Holds the lock for as long as the passed change runs, so that change must not operate the
    // window, which takes the same lock.
    template <typename F>
    void edit(F change) {
        auto guard = table.lock();
        change(guard->row(0));
    }
    // Hands out a copy made under the lock, so a test can inspect one consistent state without
    // holding the table.
    SymptomSlot entry() {
        auto guard = table.lock();
        return guard->row(0);
    }
    // A person's choice in the file list.
    void choose(const QString& name) {
        QComboBox& list = window->fileList();
        const int index = list.findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        list.setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so it is
        // emitted by hand.
        emit list.activated(index);
    }
    // setText emits textChanged but not textEdited, and it changes the whole text in one step, so
    // no half-typed 1 appears on the way to 12.
    void type(const QString& text) { window->channelField().setText(text); }
    void focusChannelField() {
        // Delivered straight to the field, so the test does not depend on the desktop really
        // giving it focus.
        QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(&window->channelField(), &focus);
    }
    int requestsSent() const {
        int n = 0;
        for (const Sent& s : main->sent) {
            const Request* request = s.message.as<Request>();
            n += request && request->selector == RequestSelector::RefreshTarget &&
                         request->value == 0
                     ? 1
                     : 0;
        }
        return n;
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    }
    static ChaseData twoSceneChase() {
        ChaseData chase;
        chase.makeEmpty();
        chase.at(0, 1) = 200;
        chase.at(4, 2) = 90;
        // Both times are exact in binary floating point, so a chase saved and loaded again can be
        // compared for equality.
        chase.times[1] = 1.5f;
        chase.times[2] = 0.25f;
        return chase;
    }

    // Members are destroyed in reverse order, so the bus goes before the recorder it delivers to,
    // and both before the table.
    SymptomTable table;
    ScriptedUserMessages messages;
    std::unique_ptr<RecordingMain> main;
    std::unique_ptr<QueuedMessageBus> bus;
    std::unique_ptr<SymptomSettingsDialog> window;

private:
    std::string folder_;
    std::filesystem::path previous_;
};

TEST_F(SettingWindowTest, ValueTextsFollowTheLabelsTimeFactorAndCyclePeriod) {
    struct Case {
        int kind;
        int cyclePeriod;
        int setting1;
        int setting2;
        const char* text1;
        const char* text2;
    };
    // Percentages are cut, not rounded: 101 of 255 is 39.6 and shows 39, while 102 gives exactly
    // 40. Times are setting x factor x period: 5 x 1 x 20 is 100 ms, 3 x 10 x 30 is 900 ms, and 50
    // x 1 x 20 reaches 1000 ms and shows as seconds. Slider 2 counts 2 % a step for Output Limit
    // and 4 % for Output Multiple, and Speed runs backwards, 100 % at 0 and 0 % at 50.
    const Case cases[] = {
        {kBeatDetectionI, 20, 0, 5, "[0%]", "[100 ms]"},  // Threshold, Backwardness Cutoff
        {kBeatDetectionI, 20, 101, 6, "[39%]", "[120 ms]"},
        {kBeatDetectionI, 20, 255, 50, "[100%]", "[1.0 s]"},
        {kBeatDetectionI, 30, 0, 5, "[0%]", "[150 ms]"},
        {kExternalDmxIn, 20, 0, 25, "[1]", "[50 %]"},      // DMX Channel, Output Limit
        {kToneDetector, 20, 10, 25, "[440/a]", "[50 %]"},  // Tone, Output Force
        {kToneDetector, 20, 9, 0, "[397/g2]", "[0 %]"},
        {kToneDetector, 20, 0, 0, "[9/h1]", "[0 %]"},
        {kToneDetector, 20, 255, 0, "[11015/g2]", "[0 %]"},
        {kNoBeats, 20, 0, 50, "[0%]", "[20.0 s]"},       // Time to Active, factor 20
        {kNoInputSignal, 30, 0, 3, "[0%]", "[900 ms]"},  // factor 10
        {kAverageBass, 20, 102, 0, "[40%]", "[100 %]"},  // Output Force, Speed
        {kAverageBass, 20, 102, 50, "[40%]", "[0 %]"},
        {kSceneMultiplier, 20, 0, 25, "[0%]", "[100 %]"},  // Output Multiple
    };
    for (const Case& c : cases) {
        window->closeWindow();
        edit([&](SymptomSlot& s) {
            s.params[kSetting1] = static_cast<float>(c.setting1);
            s.params[kSetting2] = static_cast<float>(c.setting2);
        });
        open(c.kind, c.cyclePeriod);
        const SymptomKindInfo& info = kSymptomCatalogue[static_cast<std::size_t>(c.kind)];
        SCOPED_TRACE(std::string(info.name) + " at " + std::to_string(c.setting1) + " / " +
                     std::to_string(c.setting2));
        EXPECT_EQ(WithoutMnemonic(window->label1Static().text()).toStdString(), info.slider1Label);
        EXPECT_EQ(WithoutMnemonic(window->label2Static().text()).toStdString(), info.slider2Label);
        EXPECT_EQ(window->slider1().value(), c.setting1);
        EXPECT_EQ(window->slider2().value(), c.setting2);
        EXPECT_EQ(window->slider1Text().text().toStdString(), c.text1);
        EXPECT_EQ(window->slider2Text().text().toStdString(), c.text2);
    }
    // A moved slider shows its new value at once.
    window->slider2().setValue(6);
    EXPECT_EQ(window->slider2Text().text().toStdString(), "[24 %]") << "Output Multiple 6 x 4 %";
    window->slider1().setValue(255);
    EXPECT_EQ(window->slider1Text().text().toStdString(), "[100%]");
}

TEST_F(SettingWindowTest, OkTakesTheChannelFieldAsChannelGateOrDmxInput) {
    struct Case {
        const char* text;
        const char* targetName;
        int channel;  // the one channel at 255, 0 for an all-zero scene
        bool rangeMessage;
    };
    // 0, 600 and abc bring the range message, and 1000 ends just as empty without one. #2 is kept
    // as a name although it drives no channel; an empty field and undef both mean no target.
    const Case cases[] = {
        {"12", "12", 12, false}, {"1", "1", 1, false},   {"512", "512", 512, false},
        {"0", "", 0, true},      {"600", "", 0, true},   {"abc", "", 0, true},
        {"1000", "", 0, false},  {"#2", "#2", 0, false}, {"", "", 0, false},
        {"undef", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from another target with channel 40 at 200, so a value left over from the old
        // scene fails the loop below.
        edit([](SymptomSlot& s) {
            s.targetName = "old.sc";
            s.scene.fill(0);
            s.scene[39] = 200;
            s.params[kModeFlags] = 0;
        });
        open();
        type(c.text);
        window->onOk();

        const SymptomSlot s = entry();
        EXPECT_EQ(s.targetName, c.targetName);
        for (int ch = 1; ch <= kDmxChannels; ++ch) {
            ASSERT_EQ(s.scene[static_cast<std::size_t>(ch - 1)], ch == c.channel ? 255 : 0) << ch;
        }
        ASSERT_EQ(messages.shown.size(), c.rangeMessage ? 1u : 0u);
        if (c.rangeMessage) {
            EXPECT_EQ(messages.shown[0].text, "DMX channel range is from 1 to 512!");
        }
        // The main window hears of it and finds the new target already written.
        ASSERT_EQ(main->sent.size(), 1u);
        ASSERT_EQ(main->sent[0].message.kind(), MessageKind::Request);
        EXPECT_EQ(main->sent[0].message.as<Request>()->value, 0);
        EXPECT_EQ(main->sent[0].message.as<Request>()->selector, RequestSelector::RefreshTarget);
        EXPECT_EQ(main->sent[0].targetName, c.targetName);
        // Holds for the rejected texts too: besides showing the message, OK still clears the
        // target, sends the refresh and closes.
        EXPECT_FALSE(window->isWindow());
        EXPECT_EQ(window->editedRow(), -1);
    }
}

TEST_F(SettingWindowTest, DmxInputTargetKeepsTheSceneAndReopensCheckedAndLeavesChaseMode) {
    edit([](SymptomSlot& s) {
        s.scene[3] = 77;
        s.params[kModeFlags] = kChaseMode | kInvertedOutput;
    });
    open();
    // Three spellings meet here: the word is accepted in upper case, stored as DMX IN, and shown
    // again as dmxin.
    type("DMXIN");
    window->onOk();
    SymptomSlot s = entry();
    EXPECT_EQ(s.targetName, "DMX IN");
    EXPECT_EQ(s.scene[3], 77) << "received frames fill the scene, not the window";
    EXPECT_EQ(s.modeFlags() & kChaseMode, 0);

    open();
    EXPECT_EQ(window->channelField().text(), "dmxin");
    EXPECT_TRUE(window->externalDmxBox().isChecked());

    // The box itself: Disable, then the word; OK makes it the target again.
    window->closeWindow();
    edit([](SymptomSlot& s) { s.targetName = "12"; });
    open();
    EXPECT_FALSE(window->externalDmxBox().isChecked()) << "a new window starts clear";
    // The click only fills the field with the word; the entry keeps 12 until OK.
    window->externalDmxBox().click();
    EXPECT_EQ(window->channelField().text(), "dmxin");
    window->onOk();
    EXPECT_EQ(entry().targetName, "DMX IN");
}

TEST_F(SettingWindowTest, FileListShowsSceneAndChaseFilesOfTheWorkingDirectorySorted) {
    for (const char* name : {"b.sc", "A.ch", "a.sc", "c.ch", "notes.txt", "x.SC", "song.tvl"}) {
        writeFile(name, "0 ");
    }
    // A directory with a matching ending must not be listed. Nor must x.SC, as the ending is
    // compared with its case.
    std::filesystem::create_directory("folder.sc");
    open();
    std::vector<std::string> items;
    for (int i = 0; i < window->fileList().count(); ++i) {
        items.push_back(window->fileList().itemText(i).toStdString());
    }
    EXPECT_EQ(items, (std::vector<std::string>{"A.ch", "a.sc", "b.sc", "c.ch"}));
    // A combo box selects its first item when it is filled from empty, so the window has to take
    // that selection back.
    EXPECT_EQ(window->fileList().currentIndex(), -1);
    EXPECT_EQ(window->windowTitle(), "Symptom Setting - 0. Beat Detection I");
}

TEST_F(SettingWindowTest, ChoosingAChaseFileChecksPlayOnThresholdAndOkPlaysIt) {
    ChaseData file = twoSceneChase();
    ASSERT_TRUE(SaveChase("show.ch", file));
    open();
    ASSERT_EQ(WithoutMnemonic(window->invertedBox().text()), "Inverted Output");
    choose("show.ch");
    EXPECT_EQ(WithoutMnemonic(window->invertedBox().text()), "Play On Treshold");
    // One check box serves both labels, and both store kInvertedOutput; together with kChaseMode
    // the same bit means play on threshold.
    EXPECT_TRUE(window->invertedBox().isChecked());
    EXPECT_EQ(window->channelField().text(), "chase");
    EXPECT_EQ(window->fileList().currentText(), "show.ch") << "the window's own text keeps it";
    EXPECT_EQ(entry().modeFlags(), 0) << "Hold is released: nothing is written yet";
    EXPECT_TRUE(main->sent.empty());

    window->onOk();
    const SymptomSlot s = entry();
    EXPECT_EQ(s.targetName, "show.ch");
    EXPECT_EQ(s.modeFlags(), kChaseMode | kInvertedOutput);
    EXPECT_EQ(s.chase, file);
    EXPECT_EQ(window->chaseCopy(), file.values);

    // Reopened, it selects its file again, and OK reads the file anew.
    open();
    EXPECT_EQ(window->channelField().text(), "chase");
    EXPECT_EQ(window->fileList().currentText(), "show.ch");
    EXPECT_EQ(WithoutMnemonic(window->invertedBox().text()), "Play On Treshold");
    EXPECT_TRUE(window->invertedBox().isChecked());
    file.at(7, 1) = 33;
    ASSERT_TRUE(SaveChase("show.ch", file));
    window->onOk();
    EXPECT_EQ(entry().chase.at(7, 1), 33);
}

TEST_F(SettingWindowTest, ChoosingASceneFileLeavesChaseModeAndLoadsTheScene) {
    DmxUniverse scene{};
    // First and last channel, so a load that is shifted or cut short shows up.
    scene[0] = 10;
    scene[511] = 255;
    ASSERT_TRUE(SaveScene("wash.sc", scene));
    edit([](SymptomSlot& s) {
        // Of these three flags only kZeroOutputEnable outlives the change to a scene: the choice
        // ends chase mode and unchecks the box that stands for kInvertedOutput.
        s.params[kModeFlags] = kChaseMode | kInvertedOutput | kZeroOutputEnable;
        s.targetName = "old.ch";
    });
    open();
    EXPECT_TRUE(window->invertedBox().isChecked());
    choose("wash.sc");
    EXPECT_EQ(WithoutMnemonic(window->invertedBox().text()), "Inverted Output");
    EXPECT_FALSE(window->invertedBox().isChecked());
    EXPECT_EQ(window->channelField().text(), "scene");
    window->onOk();
    const SymptomSlot s = entry();
    EXPECT_EQ(s.scene, scene);
    EXPECT_EQ(s.targetName, "wash.sc");
    EXPECT_EQ(s.modeFlags(), kZeroOutputEnable);
}

TEST_F(SettingWindowTest, MissingOrDamagedFilesKeepTheSlotsPictureAndSaySo) {
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: the file is gone by the time OK reads it
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {"gone.sc", nullptr, "Scene don't exist.", "Scene loading"},
        {"gone.ch", nullptr, "Chase don't exist.", "Chase loading"},
        // Ends inside its first column: nothing of it may reach the slot.
        {"short.ch", "181008 10 2 512\nxyz", "Chase don't exist.", "Chase loading"},
    };
    const ChaseData playing = twoSceneChase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file has to exist while open() fills the list, or choose() could not find it; for
        // the gone cases it is deleted afterwards, before OK.
        writeFile(c.name, c.bytes ? c.bytes : "0 ");
        edit([&](SymptomSlot& s) {
            s.chase = playing;
            s.scene.fill(0);
            s.scene[5] = 255;
            s.params[kModeFlags] = kChaseMode;
            s.targetName = "old.ch";
        });
        open();
        choose(c.name);
        if (!c.bytes) {
            std::filesystem::remove(c.name);
        }
        window->onOk();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(messages.shown[0].title, c.title);
        const SymptomSlot s = entry();
        EXPECT_EQ(s.targetName, c.name) << "the chosen name is kept all the same";
        EXPECT_EQ(s.scene[5], 255);
        EXPECT_EQ(s.chase, playing);
        // A failed load still changes the mode: gone.sc ends chase mode although no scene was
        // read, and only the scene and chase data stay as they were.
        const bool scene = std::string(c.name).ends_with(".sc");
        EXPECT_EQ(s.modeFlags() & kChaseMode, scene ? 0 : kChaseMode);
        EXPECT_EQ(requestsSent(), 1);
        // Keeps the file out of the next case's list. For a file already gone, remove returns
        // false and does not throw.
        std::filesystem::remove(c.name);
    }
}

TEST_F(SettingWindowTest, ReopenedWindowNamesTheTargetFromTheEntry) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> channels;  // channel, value
        int modeFlags;
        const char* targetName;
        const char* shown;
    };
    // A number stands for a single channel at 255: 7 and 9 together, or 7 at 128, read as a scene.
    // Chase mode takes precedence, so that case shows chase although channel 7 alone is at 255.
    const Case cases[] = {
        {"one channel at 255", {{7, 255}}, 0, "7", "7"},
        {"two channels at 255", {{7, 255}, {9, 255}}, 0, "x.sc", "scene"},
        {"one channel at 128", {{7, 128}}, 0, "x.sc", "scene"},
        {"nothing", {}, 0, "", "undef"},
        {"a chase", {{7, 255}}, kChaseMode, "x.ch", "chase"},
        {"a gate name", {}, 0, "#gate", "#gate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->closeWindow();
        edit([&](SymptomSlot& s) {
            s.scene.fill(0);
            for (auto [channel, value] : c.channels) {
                s.scene[static_cast<std::size_t>(channel - 1)] = static_cast<std::uint8_t>(value);
            }
            s.params[kModeFlags] = static_cast<float>(c.modeFlags);
            s.targetName = c.targetName;
        });
        open();
        EXPECT_EQ(window->channelField().text().toStdString(), c.shown);
        // Filling the field on opening emits the same signal as typing, so the window must tell
        // its own text from a user's.
        EXPECT_FALSE(window->settingChanged()) << "the window's own texts are no change";
    }
}

TEST_F(SettingWindowTest, AnUnnamedSceneSelectsNoFileSoOkKeepsIt) {
    // This is the only file in the list, and so the one a combo box would select by itself.
    // Loading it would put 9 into scene[2], where the entry has 0.
    writeFile("first.sc", "9 9 9 ");
    edit([](SymptomSlot& s) {
        s.scene[0] = 255;
        s.scene[1] = 255;
        s.targetName.clear();
    });
    open();
    EXPECT_EQ(window->channelField().text(), "scene");
    EXPECT_EQ(window->fileList().currentIndex(), -1);
    window->onOk();
    EXPECT_EQ(entry().scene[0], 255);
    EXPECT_EQ(entry().scene[2], 0) << "first.sc must not have been loaded";
}

TEST_F(SettingWindowTest, FocusingAWordEmptiesTheFieldAndAppliesOnlyWhileHeld) {
    DmxUniverse scene{};
    scene[0] = 255;
    scene[1] = 255;
    ASSERT_TRUE(SaveScene("wash.sc", scene));
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "held" : "released");
        window->closeWindow();
        edit([&](SymptomSlot& s) {
            s.scene = scene;
            s.targetName = "wash.sc";
        });
        open();
        ASSERT_EQ(window->channelField().text(), "scene");
        ASSERT_EQ(window->fileList().currentText(), "wash.sc");
        if (hold) {
            // Pressing Hold applies at once and sends a refresh, which is why the recorded
            // messages are emptied after it.
            window->onHold();
        }
        main->sent.clear();
        focusChannelField();
        EXPECT_EQ(window->channelField().text(), "");
        EXPECT_EQ(window->fileList().currentIndex(), -1);
        const SymptomSlot s = entry();
        // While held, the emptied field is applied like any other change and takes name and scene
        // with it; released, the entry still has wash.sc.
        EXPECT_EQ(s.targetName, hold ? "" : "wash.sc");
        EXPECT_EQ(s.scene[0], hold ? 0 : 255);
        EXPECT_EQ(requestsSent(), hold ? 1 : 0);
    }

    // "undef" empties the same way; a number is left as it is.
    window->closeWindow();
    edit([](SymptomSlot& s) {
        s.scene.fill(0);
        s.targetName.clear();
    });
    open();
    window->onHold();
    main->sent.clear();
    ASSERT_EQ(window->channelField().text(), "undef");
    focusChannelField();
    EXPECT_EQ(window->channelField().text(), "");
    EXPECT_EQ(requestsSent(), 1);
    // Hold is still down here, so the text goes straight to channel 12, which is index 11.
    type("12");
    focusChannelField();
    EXPECT_EQ(window->channelField().text(), "12");
    EXPECT_EQ(entry().scene[11], 255) << "typing while held applies every change";
}

TEST_F(SettingWindowTest, HoldIsBoldWhilePressedAndLetsTheSlidersDriveTheEntry) {
    edit([](SymptomSlot& s) {
        s.targetName = "5";
        s.scene[4] = 255;
    });
    open();
    QPushButton& hold = window->holdButton();
    EXPECT_FALSE(hold.isChecked());
    EXPECT_FALSE(hold.font().bold());
    // The user's own font and size, not a fixed one that breaks on HiDPI screens.
    EXPECT_EQ(hold.font().family(), window->font().family());
    EXPECT_EQ(hold.font().pointSizeF(), window->font().pointSizeF());

    window->slider1().setValue(200);
    // 102 is the setting AddSymptom gave the row; the slider's 200 is only in the window so far.
    EXPECT_EQ(entry().setting1(), 102) << "released: the entry waits for OK";
    EXPECT_TRUE(window->settingChanged());

    hold.click();
    EXPECT_TRUE(hold.isChecked());
    EXPECT_TRUE(hold.font().bold());
    EXPECT_EQ(entry().setting1(), 200) << "pressing Hold applies";
    EXPECT_FALSE(window->settingChanged());
    EXPECT_EQ(requestsSent(), 1);

    window->slider2().setValue(17);
    EXPECT_EQ(entry().setting2(), 17);
    EXPECT_EQ(entry().scene[4], 255) << "the target stays while the sliders move";
    window->zeroOutputBox().click();
    EXPECT_EQ(entry().modeFlags(), kZeroOutputEnable);

    hold.click();
    EXPECT_FALSE(hold.isChecked());
    EXPECT_FALSE(hold.font().bold());
    // Counted after the release, since the changes made while held may have sent refreshes of
    // their own.
    const int before = requestsSent();
    window->slider1().setValue(3);
    EXPECT_EQ(entry().setting1(), 200);
    EXPECT_EQ(requestsSent(), before) << "releasing Hold applies nothing";

    // A new window starts released again.
    hold.click();
    reopen();
    EXPECT_FALSE(window->holdButton().isChecked());
    EXPECT_FALSE(window->holdButton().font().bold());
}

TEST_F(SettingWindowTest, HeldChangesReachTheCycleAsWholeTargets) {
    // The cycle takes the window's edits on its own thread, as it does at the start of each cycle,
    // and reads its own copy without a lock: a target name must never arrive with another target's
    // scene.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> mismatches{0};
    // takeEdits() brings the window's edits into cycleData(), which this thread alone reads until
    // it is joined. No ASSERT may come between here and join(), because returning early would
    // destroy a joinable std::thread and end the program.
    std::thread cycle([&] {
        while (!stop.load()) {
            table.takeEdits();
            const SymptomSlot& s = table.cycleData().row(0);
            // Other names, such as the empty one at the start, are skipped. For 12 just index 11
            // may be non-zero and must be 255; the name 12 with index 6 still set counts as a
            // mismatch.
            if (s.targetName == "12" || s.targetName == "7") {
                const int channel = std::stoi(s.targetName);
                int driven = 0;
                for (std::uint8_t v : s.scene) {
                    driven += v != 0 ? 1 : 0;
                }
                if (driven != 1 || s.scene[static_cast<std::size_t>(channel - 1)] != 255) {
                    ++mismatches;
                }
            }
            ++reads;
        }
    });
    open();
    window->onHold();
    // Ends with i = 199: odd, so the target is 7; slider 1 stands at 199 and slider 2 at 199 % 51
    // = 46.
    for (int i = 0; i < 200; ++i) {
        type(i % 2 == 0 ? "12" : "7");
        window->slider1().setValue(i % 256);
        window->slider2().setValue(i % 51);
    }
    // Without reads, zero mismatches would prove nothing, so the cycle gets time for at least ten.
    while (reads.load() < 10) {
        std::this_thread::yield();
    }
    stop = true;
    cycle.join();
    EXPECT_EQ(mismatches.load(), 0);
    const SymptomSlot s = entry();
    EXPECT_EQ(s.targetName, "7");
    EXPECT_EQ(s.setting1(), 199);
    EXPECT_EQ(s.setting2(), 199 % 51);
    // The last change reaches the cycle too (this thread takes the cycle's part now).
    table.takeEdits();
    const SymptomSlot& taken = table.cycleData().row(0);
    EXPECT_EQ(taken.targetName, "7");
    EXPECT_EQ(taken.scene[6], 255);
    EXPECT_EQ(taken.setting1(), 199);
}

TEST_F(SettingWindowTest, CancelAndClosingApplyNothing) {
    // No round may write to the entry, so it needs no reset between them.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        open();
        window->slider1().setValue(7);
        type("44");
        if (way == 0) {
            window->cancelButton().click();
        } else if (way == 1) {
            window->close();
        } else {
            window->reject();  // Escape
        }
        EXPECT_FALSE(window->isWindow());
        EXPECT_EQ(window->editedRow(), -1);
        EXPECT_FALSE(window->settingChanged());
        const SymptomSlot s = entry();
        EXPECT_EQ(s.setting1(), 102);
        EXPECT_EQ(s.targetName, "");
        EXPECT_TRUE(main->sent.empty());
    }
}

TEST_F(SettingWindowTest, DisableRemovesTheTargetAndTheChase) {
    edit([](SymptomSlot& s) {
        s.chase = twoSceneChase();
        s.scene[2] = 255;
        s.params[kModeFlags] = kChaseMode | kInvertedOutput | kZeroOutputEnable;
        s.targetName = "show.ch";
    });
    open();
    // Disable writes the entry at once, with Hold released and no OK, and leaves the window open
    // on the row.
    window->disableButton().click();
    const SymptomSlot s = entry();
    EXPECT_EQ(s.targetName, "");
    EXPECT_EQ(s.modeFlags(), 0);
    EXPECT_EQ(s.scene, DmxUniverse{});
    for (float t : s.chase.times) {
        EXPECT_EQ(t, 0.0f);
    }
    EXPECT_EQ(window->chaseCopy(), SymptomSettingsDialog::ChaseValues{});
    EXPECT_EQ(window->channelField().text(), "undef");
    EXPECT_FALSE(window->zeroOutputBox().isChecked());
    EXPECT_FALSE(window->invertedBox().isChecked());
    EXPECT_EQ(WithoutMnemonic(window->invertedBox().text()), "Inverted Output");
    // A single click on Disable sends the refresh twice.
    EXPECT_EQ(requestsSent(), 2);
    EXPECT_TRUE(window->isWindow());
}

TEST_F(SettingWindowTest, EditAsksToApplyChangesAndSendsTheEntrysPicture) {
    // Set once for all cases: chase mode is what makes the edit request below a kChase one.
    edit([](SymptomSlot& s) { s.params[kModeFlags] = kChaseMode; });
    struct Case {
        bool change;
        MessageAnswer answer;
        bool applied;
    };
    const Case cases[] = {{false, MessageAnswer::No, false},
                          {true, MessageAnswer::No, false},
                          {true, MessageAnswer::Yes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.change << " " << c.applied);
        window->closeWindow();
        // Puts back what a Yes overwrites, so the cases do not depend on their order.
        edit([](SymptomSlot& s) { s.params[kSetting1] = 102; });
        open();
        if (c.change) {
            window->slider1().setValue(9);
        }
        messages.answers = {c.answer};
        window->editButton().click();
        ASSERT_EQ(messages.shown.size(), c.change ? 1u : 0u);
        if (c.change) {
            EXPECT_EQ(messages.shown[0].text, "Would you apply scene before editing?");
            EXPECT_EQ(messages.shown[0].title, "Edit Scene");
            EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNo);
        }
        EXPECT_EQ(entry().setting1(), c.applied ? 9 : 102);
        ASSERT_FALSE(main->sent.empty());
        // An applied change may send its own refresh first, so the edit request is looked for at
        // the end.
        const Sent& request = main->sent.back();
        ASSERT_EQ(request.message.kind(), MessageKind::SceneEdit);
        const SceneEditRequest* record = request.message.as<SceneEdit>()->request;
        ASSERT_NE(record, nullptr);
        // The record points at the live entry instead of carrying copies, and the lock is held
        // while the addresses are compared. The chase values differ: they point at the window's
        // own copy, not at the entry's.
        auto guard = table.lock();
        EXPECT_EQ(record->kind, SceneEditRequest::kChase);
        EXPECT_EQ(record->scene, &guard->row(0).scene);
        EXPECT_EQ(record->chaseTimes, &guard->row(0).chase.times);
        EXPECT_EQ(record->targetName, &guard->row(0).targetName);
        EXPECT_EQ(record->chaseValues, &window->chaseCopy());
        EXPECT_EQ(record->table, &table);
    }
}

TEST_F(SettingWindowTest, GraphAsksTheMainWindowForTheRowsGraph) {
    open();
    window->graphButton().click();
    // Exactly one message: asking for the graph brings no refresh with it.
    ASSERT_EQ(main->sent.size(), 1u);
    ASSERT_EQ(main->sent[0].message.kind(), MessageKind::OpenGraph);
    EXPECT_EQ(main->sent[0].message.as<OpenGraph>()->row, 0);
    EXPECT_TRUE(window->isWindow());
}

}  // namespace
}  // namespace tarvolin::testing
