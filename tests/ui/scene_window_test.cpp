// The scene setting window: faders and blocks, the chase list commands, the file commands with
// the drift, the colour picker's requests, and the live output the cycle takes from the window.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/processing_tick.h"
#include "platform/manual_clock.h"
#include "scenes/scene_files.h"
#include "scenes/windows/scene_drift_dialog.h"
#include "scenes/windows/scene_window.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/qt_app.h"

namespace tarvolin::testing {
namespace {

// Exercises the scene window without a main window: tests call its commands or send it key events,
// then read back the scene, the chase, the captions and the files. The scripted dialogs answer the
// file and drift questions from fields a test sets beforehand, and record what the window offered.
// SceneWindowTest gives a test its own working directory; SceneOutputTest adds a symptom table and
// an engine state, so the window's live inputs pass through CycleDisplayUpdate and ProcessingTick
// into a sent frame. Scene indices count channels from 0, while chase columns count scenes from 1.
class ScriptedSceneDialogs final : public SceneWindowDialogs {
public:
    // The answer stays set after use, so repeated inserts in a test read the same file again.
    std::optional<std::string> openScene(QWidget*) override { return nextOpen; }
    std::optional<std::string> openChase(QWidget*) override { return nextOpen; }
    // The offered values are recorded before the answer overwrites first and drift through their
    // references. Without an answer it returns false, which stands for Cancel, and leaves them as
    // they were.
    bool askDrift(QWidget*, bool chaseForm, int& first, int& drift, int& flags) override {
        offeredChaseForm = chaseForm;
        offeredFirst = first;
        offeredDrift = drift;
        if (!driftAnswer)
            return false;
        first = driftAnswer->first;
        drift = driftAnswer->drift;
        flags = driftAnswer->flags;
        return true;
    }
    struct Drift {
        int first;
        int drift;
        int flags;
    };
    std::optional<std::string> nextOpen;
    std::optional<Drift> driftAnswer;
    bool offeredChaseForm = false;
    // No channel has the number -1, so this value shows that the drift question was not asked.
    int offeredFirst = -1;
    int offeredDrift = -1;
};

// A scene window in a private working directory, with scripted dialogs and messages.
class SceneWindowTest : public ::testing::Test {
protected:
    // The application object must exist before a widget is made, and the directory and the message
    // receiver are in place before the window is built.
    void SetUp() override {
        qtApp();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tarvolin-scene-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        setUserMessages(&messages);
        window = std::make_unique<SceneWindow>(nullptr, &axis, &dialogs);
    }
    // The window goes first, while the messages and dialogs it was given still exist. The process
    // leaves the folder before it is deleted, and the error code keeps a failed deletion from
    // throwing.
    void TearDown() override {
        window.reset();
        setUserMessages(nullptr);
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Adds the working scene to the chase with channel 1 = `marker` and the given fade time.
    void addScene(int marker, const char* time = "1") {
        // The working scene and the fade field keep these values after the call, so a test that
        // goes on to use them starts from the last marker and time.
        window->scene().fill(0);
        window->scene()[0] = static_cast<std::uint8_t>(marker);
        window->fadeTime().setText(QString::fromLatin1(time));
        window->onAddScene();
    }
    // A negative entry leaves nothing selected.
    void select(int entry) {
        window->chaseList().clearSelection();
        if (entry >= 0)
            window->chaseList().item(entry)->setSelected(true);
    }
    QString entryText(int entry) { return window->chaseList().item(entry)->text(); }

    std::string folder;
    std::filesystem::path previous;
    ScriptedUserMessages messages;
    ScriptedSceneDialogs dialogs;
    AxisChannelSets axis;
    // Declared after axis and dialogs, whose addresses it is given, so it would also be destroyed
    // before them.
    std::unique_ptr<SceneWindow> window;
};

TEST_F(SceneWindowTest, StartsWithItsNamesEmptyChaseAndFirstBlock) {
    EXPECT_EQ(window->windowTitle(), "Scene Setting");
    EXPECT_EQ(window->sceneName().text(), "Scene1");
    EXPECT_EQ(window->chaseName().text(), "Chase1");
    EXPECT_EQ(window->blockLabel().text(), "DMX512 addres block: 1 to 16");
    EXPECT_EQ(window->scenesLabel().text(), "Scenes: 0");
    EXPECT_EQ(window->totalLabel().text(), "Total time: 0.000");
    // 512 channels in blocks of 16 make 32 blocks, numbered 0 to 31.
    EXPECT_EQ(window->blockSlider().maximum(), 31);
    EXPECT_EQ(window->faderPosition(0), 255) << "value 0 sits at the bottom";
    ChaseData empty;
    empty.makeEmpty();
    EXPECT_EQ(window->chase(), empty);
}

TEST_F(SceneWindowTest, EachFaderShowsItsChannelNumberCentredUnderIt) {
    window->show();
    QApplication::processEvents();
    // Covers numbers of different widths: 1 to 16, 97 to 112 where two digits turn into three, and
    // 497 to 512.
    for (int block : {0, 6, 31}) {
        SCOPED_TRACE(block);
        window->setBlock(block);
        // Gives the layout a chance to follow the new texts before positions are measured.
        QApplication::processEvents();
        for (int i = 0; i < SceneWindow::kFaders; ++i) {
            SCOPED_TRACE(i);
            const QLabel& number = window->channelNumber(i);
            EXPECT_EQ(number.text(), QString::number(16 * block + i + 1));
            EXPECT_TRUE(number.isVisible());
            const int numberCentre = number.mapTo(window.get(), number.rect().center()).x();
            const QSlider& fader = window->fader(i);
            const int faderCentre = fader.mapTo(window.get(), fader.rect().center()).x();
            // One pixel of tolerance, since the centres are whole pixels and can round differently
            // for odd and even widths.
            EXPECT_NEAR(numberCentre, faderCentre, 1);
            EXPECT_GE(number.width(), number.fontMetrics().horizontalAdvance(number.text()));
        }
    }
}

TEST_F(SceneWindowTest, FitsA1280PixelScreenAndAFullChaseListKeepsTheFaderPitch) {
    window->show();
    QApplication::processEvents();
    EXPECT_LE(window->minimumSizeHint().width(), 1280);
    EXPECT_LE(window->width(), 1280) << "the first size fits as well";
    window->resize(1280, window->height());
    QApplication::processEvents();
    auto faderCentres = [&] {
        std::vector<int> centres;
        for (int i = 0; i < SceneWindow::kFaders; ++i) {
            const QSlider& fader = window->fader(i);
            // A fader's geometry is relative to its parent, so it is moved by the parent's origin
            // in the window before the comparison.
            EXPECT_TRUE(window->rect().contains(fader.geometry().translated(
                fader.parentWidget()->mapTo(window.get(), QPoint(0, 0)))))
                << "fader " << i + 1 << " inside the window";
            centres.push_back(fader.mapTo(window.get(), fader.rect().center()).x());
        }
        return centres;
    };
    const std::vector<int> before = faderCentres();
    for (int i = 1; i < SceneWindow::kFaders; ++i) {
        EXPECT_EQ(before[i] - before[i - 1], before[1] - before[0]) << "one pitch, fader " << i;
    }

    // Twenty entries with a long time text make the list as full and its lines as wide as they are
    // likely to get; the fader centres must not move for it.
    for (int k = 0; k < 20; ++k) {
        addScene(k + 1, "100.125");
    }
    ASSERT_EQ(window->chaseList().count(), 20);
    QApplication::processEvents();
    EXPECT_EQ(faderCentres(), before);
}

// A slider position is 255 minus the value. Fader 4 of block 3 is index 16 * 3 + 4 = 52, so the
// value 200 there stands at position 55.
TEST_F(SceneWindowTest, FadersShowTheirBlockAndStoreInvertedPositions) {
    window->scene()[16 * 3 + 4] = 200;
    window->setBlock(3);
    EXPECT_EQ(window->blockLabel().text(), "DMX512 addres block: 49 to 64");
    EXPECT_EQ(window->faderPosition(4), 55);
    EXPECT_EQ(window->faderEdit(4).text(), "200");

    window->setFaderPosition(5, 0);  // the top is full
    EXPECT_EQ(window->scene()[16 * 3 + 5], 255);
    EXPECT_EQ(window->faderEdit(5).text(), "255");

    // The block buttons clamp to 0..31.
    window->setBlock(31);
    window->onNextBlock();
    EXPECT_EQ(window->block(), 31);
    window->setBlock(0);
    window->onPrevBlock();
    EXPECT_EQ(window->block(), 0);
}

TEST_F(SceneWindowTest, FaderTextIsReadInCNotationAndOutOfRangeIgnored) {
    struct Case {
        const char* text;
        int stored;  // channel 1 afterwards; it starts at 7
    };
    // 300 and -1 lie outside 0 to 255 and leave the 7. 0x10 is read as hexadecimal 16 and 010 as
    // octal 8, while text without a leading number counts as 0 and is stored.
    const Case cases[] = {{"300", 7}, {"0x10", 16}, {"010", 8},
                          {"-1", 7},  {"255", 255}, {"abc", 0}};
    for (const Case& c : cases) {
        window->scene()[0] = 7;
        // The scene was written directly, so the faders are brought up to date before the text is
        // edited.
        window->refreshFaders();
        window->faderEdit(0).setText(QString::fromLatin1(c.text));
        // setText does not emit textEdited, which Qt keeps for edits by the user, so the signal is
        // sent by hand.
        emit window->faderEdit(0).textEdited(window->faderEdit(0).text());
        EXPECT_EQ(window->scene()[0], c.stored) << c.text;
        // The slider has to agree with the stored value even when the text was ignored: 300 leaves
        // it at 255 - 7 = 248.
        EXPECT_EQ(window->faderPosition(0), 255 - c.stored) << c.text;
    }
}

TEST_F(SceneWindowTest, ArrowKeysChangeTheBlockExceptInTheTextFields) {
    window->show();
    window->fader(3).setFocus();
    QApplication::processEvents();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&window->fader(3), &right);
    EXPECT_EQ(window->block(), 1);

    window->sceneName().setFocus();
    QApplication::processEvents();
    QApplication::sendEvent(&window->sceneName(), &right);
    // The first key moved the block from 0 to 1; had the window also taken this one, the block
    // would be 2.
    EXPECT_EQ(window->block(), 1) << "the cursor moves in the name field instead";
}

TEST_F(SceneWindowTest, EnterSavesInTheNameFieldsAndAddsASceneElsewhereDeleteRemoves) {
    window->show();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    window->sceneName().setText(QStringLiteral("Keyed"));
    window->sceneName().setFocus();
    QApplication::processEvents();
    QApplication::sendEvent(&window->sceneName(), &enter);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Keyed.sc"));
    // Enter in a name field must only save; it must not add a scene as well.
    EXPECT_EQ(window->chaseList().count(), 0);

    // Adding the scene before the chase is saved gives the saved chase one entry.
    window->fadeTime().setFocus();
    QApplication::processEvents();
    QApplication::sendEvent(&window->fadeTime(), &enter);
    EXPECT_EQ(window->chaseList().count(), 1);

    window->chaseName().setFocus();
    QApplication::processEvents();
    QApplication::sendEvent(&window->chaseName(), &enter);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Chase1.ch"));
    EXPECT_EQ(window->chaseList().count(), 1);

    // Delete acts on the selected entry, so the entry is selected and the list has the focus
    // before the key is sent.
    select(0);
    window->chaseList().setFocus();
    QApplication::processEvents();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&window->chaseList(), &del);
    EXPECT_EQ(window->chaseList().count(), 0);
}

TEST_F(SceneWindowTest, AddsTwentyScenesAndRefusesTheTwentyFirst) {
    for (int k = 1; k <= 20; ++k)
        addScene(k, "0.5");
    EXPECT_EQ(window->scenesLabel().text(), "Scenes: 20");
    EXPECT_EQ(window->totalLabel().text(), "Total time: 10.000");
    EXPECT_EQ(entryText(0), "Scene1, 0.500");
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(window->chase().at(0, k), k) << "column " << k;
    // The place behind the twentieth scene holds -1, the mark that ends a chase, so the times need
    // one more usable place than there are scenes.
    EXPECT_EQ(window->chase().times[21], -1.0f);

    // A full copy shows that the refused scene changed neither values nor times, not just that the
    // count stayed at 20.
    const ChaseData before = window->chase();
    addScene(99);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Maximum scenes in chase are 20.");
    EXPECT_EQ(messages.shown[0].title, "Chase Limit");
    EXPECT_EQ(window->chase(), before);
    EXPECT_EQ(window->chaseList().count(), 20);
}

TEST_F(SceneWindowTest, RemovingTheFirstOfThreeMovesTheOthersToTheFront) {
    addScene(10, "1");
    addScene(20, "2");
    addScene(30, "3");
    select(0);
    window->onRemoveOne();
    // The columns and times behind the removed scene move forward together: 20 and 30 with 2 and 3
    // seconds now fill columns 1 and 2, the end mark moves to 3 and the total becomes 5 seconds.
    EXPECT_EQ(window->chase().at(0, 1), 20);
    EXPECT_EQ(window->chase().at(0, 2), 30);
    EXPECT_EQ(window->chase().times[1], 2.0f);
    EXPECT_EQ(window->chase().times[2], 3.0f);
    EXPECT_EQ(window->chase().times[3], -1.0f);
    EXPECT_EQ(window->chase().sceneCount(), 2);
    EXPECT_EQ(window->scenesLabel().text(), "Scenes: 2");
    EXPECT_EQ(window->totalLabel().text(), "Total time: 5.000");
    // Scene1 comes from the scene name field, which gave all three entries the same name; it is
    // not a position in the list.
    EXPECT_EQ(entryText(0), "Scene1, 2.000");

    window->onRemoveAll();
    ChaseData empty;
    empty.makeEmpty();
    // Comparing with an emptied chase also catches values left behind in columns that are no
    // longer used.
    EXPECT_EQ(window->chase(), empty);
    EXPECT_EQ(window->scenesLabel().text(), "Scenes: 0");
}

TEST_F(SceneWindowTest, SetTimesByAnswer) {
    struct Case {
        MessageAnswer answer;
        int selected;  // -1: none
        // Expected times by list entry from 0. Yes sets all three to 4, No changes only the
        // selected entry, and No without a selection or Cancel leaves the times at 1.
        std::array<float, 3> times;
        const char* secondEntry;
    };
    const Case cases[] = {
        {MessageAnswer::Yes, -1, {4, 4, 4}, "Scene1, 4.000"},
        {MessageAnswer::No, 1, {1, 4, 1}, "Scene1, 4.000"},
        {MessageAnswer::No, -1, {1, 1, 1}, "Scene1, 1.000"},
        {MessageAnswer::Cancel, 1, {1, 1, 1}, "Scene1, 1.000"},
    };
    for (const Case& c : cases) {
        // Each case starts from three fresh one-second scenes, so an earlier answer cannot leak
        // into the next.
        window->onRemoveAll();
        for (int k = 0; k < 3; ++k)
            addScene(k + 1, "1");
        select(c.selected);
        // Set after the scenes are added, because addScene writes its own time into this field.
        window->fadeTime().setText(QStringLiteral("4"));
        messages.answers = {c.answer};
        window->onSetTimes();
        // Entry k of the list is column k + 1 of the chase.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(window->chase().times[static_cast<std::size_t>(k + 1)], c.times[k])
                << "answer " << static_cast<int>(c.answer) << ", entry " << k;
        EXPECT_EQ(entryText(1), c.secondEntry);
        EXPECT_EQ(messages.shown.back().text,
                  "Do you like change times for all scenes? (No = only selected)");
        EXPECT_EQ(messages.shown.back().buttons, MessageButtons::YesNoCancel);
    }
}

TEST_F(SceneWindowTest, UpdateAndSceneOnExchangeTheWorkingSceneWithAnEntry) {
    addScene(10, "1");
    addScene(20, "2");
    window->scene().fill(0);
    window->scene()[5] = 99;
    window->sceneName().setText(QStringLiteral("Bright"));
    window->fadeTime().setText(QStringLiteral("2.5"));
    select(0);
    // Update replaces the whole entry with the name, the fade time and the working scene: channel
    // 1 drops from 10 to 0 because the working scene has 0 there.
    window->onUpdate();
    EXPECT_EQ(entryText(0), "Bright, 2.500");
    EXPECT_EQ(window->chase().at(5, 1), 99);
    EXPECT_EQ(window->chase().at(0, 1), 0);
    EXPECT_EQ(window->chase().times[1], 2.5f);

    select(1);
    // The way back is also a full replacement: entry 1 brings its 20 on channel 1 and its time of
    // 2 seconds, and the 99 on channel 6 is gone.
    window->onSceneOn();
    EXPECT_EQ(window->scene()[0], 20);
    EXPECT_EQ(window->scene()[5], 0);
    EXPECT_EQ(window->fadeTime().text(), "2.000");
    EXPECT_EQ(window->faderPosition(0), 255 - 20);
}

TEST_F(SceneWindowTest, SavesAndLoadsScenesAndChasesByName) {
    window->scene()[0] = 1;
    // The first and last channels are both set, so a file that loses either end of the universe is
    // noticed.
    window->scene()[511] = 255;
    window->sceneName().setText(QStringLiteral("Spot"));
    window->onSaveScene();
    SceneData onDisk{};
    ASSERT_TRUE(LoadScene(folder + "/Spot.sc", onDisk));
    EXPECT_EQ(onDisk, window->scene());

    // Cleared first, so the 255 found afterwards can only have come from the file.
    window->onClear();
    window->onLoadScene();
    EXPECT_EQ(window->scene()[511], 255);

    window->sceneName().setText(QStringLiteral("Missing"));
    window->onLoadScene();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "Scene don't exist.");
    EXPECT_EQ(messages.shown.back().title, "Scene loading...");

    // The chase file carries the main window's axis sets.
    addScene(10, "1");
    addScene(20, "0.25");
    axis.axisX[3] = 1;
    window->chaseName().setText(QStringLiteral("Run"));
    window->onSaveChase();
    // The sets are emptied before loading; the window was given the address of this object, so
    // loading must write the saved axis back into it.
    axis = AxisChannelSets{};
    window->onRemoveAll();
    window->onLoadChase();
    EXPECT_EQ(axis.axisX[3], 1);
    ASSERT_EQ(window->chaseList().count(), 2);
    // A loaded entry is named after its column, scene2, while an added one takes the text of the
    // name field.
    EXPECT_EQ(entryText(1), "scene2, 0.250");
    EXPECT_EQ(window->chase().at(0, 2), 20);

    // The folder in this name does not exist, so the save fails and the name field reports it.
    window->chaseName().setText(QStringLiteral("no/such/folder/x"));
    window->onSaveChase();
    EXPECT_EQ(window->chaseName().text(), "#error");
}

TEST_F(SceneWindowTest, OpenFileTakesTheBaseNameAndMovesToTheFirstUsedBlock) {
    SceneData scene{};
    scene[100] = 9;
    ASSERT_TRUE(SaveScene(folder + "/wash.blue.sc", scene));
    dialogs.nextOpen = folder + "/wash.blue.sc";
    window->onOpenSceneFile();
    // The name ends at the first dot, not at the extension: wash.blue.sc becomes wash.
    EXPECT_EQ(window->sceneName().text(), "wash");
    // Index 100 is in block 100 / 16 = 6, at fader 100 - 96 = 4.
    EXPECT_EQ(window->block(), 6);
    EXPECT_EQ(window->faderPosition(4), 255 - 9);
}

TEST_F(SceneWindowTest, OpenedAndTrackChasesNameTheirEntriesByTheirOrigin) {
    ChaseData chase;
    chase.makeEmpty();
    chase.at(0, 1) = 1;
    chase.times[1] = 0.5f;
    // The second scene has a time but no lit channel and still counts: the times decide how many
    // scenes there are, not the values.
    chase.times[2] = 2.0f;
    ASSERT_TRUE(SaveChase(folder + "/walk.slow.ch", chase));
    dialogs.nextOpen = folder + "/walk.slow.ch";
    window->onOpenChaseFile();
    EXPECT_EQ(window->chaseName().text(), "walk");
    ASSERT_EQ(window->chaseList().count(), 2);
    EXPECT_EQ(entryText(0), "scena1, 0.500");
    EXPECT_EQ(window->totalLabel().text(), "Total time: 2.500");

    // Stands in for a track that wrote a third scene straight into the chase. The end mark moves
    // to column 4, and the window learns of the new scene only through onTrackWritten.
    window->chase().times[3] = 1.0f;
    window->chase().times[4] = -1.0f;
    window->onTrackWritten();
    ASSERT_EQ(window->chaseList().count(), 3);
    EXPECT_EQ(entryText(2), "track3, 1.000");
}

TEST_F(SceneWindowTest, FaderToolTipsNameTheChannelsOfTheBlock) {
    ToolTipTexts names;
    names[0] = "Red";
    // Index 17 is fader 1 of block 1, as 16 * 1 + 1 = 17.
    names[17] = "Pan";
    window->setChannelNames(&names);
    EXPECT_EQ(window->fader(0).toolTip(), "Red");
    window->onNextBlock();
    EXPECT_EQ(window->fader(1).toolTip(), "Pan");
}

TEST_F(SceneWindowTest, InsertSceneFileShiftsByTheDriftAndDropsWhatFallsOff) {
    SceneData file{};
    file[4] = 50;    // channel 5, the first used
    file[6] = 70;    // channel 7
    file[507] = 80;  // channel 508 -> 513: beyond the universe
    ASSERT_TRUE(SaveScene(folder + "/in.sc", file));
    window->scene()[9] = 1;   // channel 10: overwritten
    window->scene()[10] = 2;  // channel 11: a zero of the file keeps it
    dialogs.nextOpen = folder + "/in.sc";
    // The first used channel goes from 5 to 10, so everything moves up by 5: index 4 to 9 and 6 to
    // 11, while 507 would become 512 and is dropped.
    dialogs.driftAnswer = ScriptedSceneDialogs::Drift{10, 0, 0};
    window->onInsertSceneFile();
    EXPECT_FALSE(dialogs.offeredChaseForm);
    EXPECT_EQ(dialogs.offeredFirst, 5);
    EXPECT_EQ(dialogs.offeredDrift, 0);
    EXPECT_EQ(window->scene()[9], 50);
    EXPECT_EQ(window->scene()[10], 2);
    EXPECT_EQ(window->scene()[11], 70);
    EXPECT_EQ(window->scene()[4], 0);
    // The dropped value must neither wrap round nor be squeezed onto the last channel.
    for (int i = 500; i < 512; ++i)
        EXPECT_EQ(window->scene()[static_cast<std::size_t>(i)], 0) << i;

    // A drift moves further, inverts on request and is offered again next time.
    window->onClear();
    // The first channel stays at 5 and the drift of -2 moves the file down: index 4 to 2, 6 to 4
    // and 507 to 505. Inverted, the 50 arrives as 205.
    dialogs.driftAnswer = ScriptedSceneDialogs::Drift{5, -2, SceneDriftDialog::kInvertScene};
    window->onInsertSceneFile();
    EXPECT_EQ(window->scene()[2], 255 - 50);
    EXPECT_EQ(window->scene()[4], 255 - 70);
    EXPECT_EQ(window->scene()[505], 255 - 80);
    EXPECT_EQ(window->driftOrigin(), -2);
    window->onInsertSceneFile();
    // The window keeps the last accepted drift as its next proposal.
    EXPECT_EQ(dialogs.offeredDrift, -2);

    // Cancel changes nothing.
    const SceneData before = window->scene();
    // Without an answer the scripted dialog returns false, as if the user had cancelled.
    dialogs.driftAnswer.reset();
    window->onInsertSceneFile();
    EXPECT_EQ(window->scene(), before);
}

// A chase file of `times.size()` scenes; scene k has channel `channel` = 10 k.
void WriteChase(const std::string& path, int channel, const std::vector<float>& times) {
    ChaseData chase;
    chase.makeEmpty();
    for (std::size_t k = 0; k < times.size(); ++k) {
        // The channel is given from 1 and the columns start at 1 too, so the first scene, k = 0,
        // puts 10 in column 1.
        chase.at(channel - 1, static_cast<int>(k) + 1) = static_cast<std::uint8_t>(10 * (k + 1));
        chase.times[k + 1] = times[k];
    }
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(SaveChase(path, chase));
}

TEST_F(SceneWindowTest, InsertChaseFileAppendsOrOverlaysItsScenes) {
    WriteChase(folder + "/in.ch", 3, {1.0f, 2.0f, 3.0f});
    dialogs.nextOpen = folder + "/in.ch";

    // Append behind two scenes, moved from channel 3 to channel 8.
    addScene(1, "0.5");
    addScene(2, "0.5");
    // Channel 3 is moved to channel 8, index 7, and the three scenes go into columns 3 to 5.
    dialogs.driftAnswer = ScriptedSceneDialogs::Drift{8, 0, SceneDriftDialog::kAppendChase};
    window->onInsertChaseFile();
    EXPECT_TRUE(dialogs.offeredChaseForm);
    EXPECT_EQ(dialogs.offeredFirst, 3);
    ASSERT_EQ(window->chaseList().count(), 5);
    // The number is the column in the combined chase, so the file's first scene is called scenaN3
    // here.
    EXPECT_EQ(entryText(2), "scenaN3, 1.000");
    EXPECT_EQ(entryText(4), "scenaN5, 3.000");
    EXPECT_EQ(window->chase().at(7, 3), 10);
    EXPECT_EQ(window->chase().at(7, 5), 30);
    EXPECT_EQ(window->chase().at(2, 3), 0);
    EXPECT_EQ(window->chase().sceneCount(), 5);
    EXPECT_EQ(window->scenesLabel().text(), "Scenes: 5");
    // 0.5 + 0.5 from the scenes already there and 1 + 2 + 3 from the file.
    EXPECT_EQ(window->totalLabel().text(), "Total time: 7.000");

    // Overlay on one scene: scene 1 is written over, 2 and 3 are added, the file's end ends it.
    window->onRemoveAll();
    addScene(1, "0.5");
    dialogs.driftAnswer = ScriptedSceneDialogs::Drift{3, 0, 0};
    window->onInsertChaseFile();
    ASSERT_EQ(window->chaseList().count(), 3);
    // The overlaid scene keeps its own name and its time of 0.5, although the file gives 1 second;
    // only the file's used channel is written into it.
    EXPECT_EQ(entryText(0), "Scene1, 0.500");
    EXPECT_EQ(entryText(1), "scenaN2, 2.000");
    EXPECT_EQ(window->chase().at(0, 1), 1);
    EXPECT_EQ(window->chase().at(2, 1), 10);
    EXPECT_EQ(window->chase().times[1], 0.5f);
    EXPECT_EQ(window->chase().sceneCount(), 3);
}

TEST_F(SceneWindowTest, AppendStopsAtTwentyScenes) {
    WriteChase(folder + "/in.ch", 1, {1.0f, 1.0f, 1.0f});
    dialogs.nextOpen = folder + "/in.ch";
    dialogs.driftAnswer = ScriptedSceneDialogs::Drift{1, 0, SceneDriftDialog::kAppendChase};
    // 19 scenes leave room for one, so of the file's three only the first is taken, and its 10
    // lands in column 20.
    for (int k = 0; k < 19; ++k)
        addScene(1, "0");
    window->onInsertChaseFile();
    EXPECT_EQ(window->chaseList().count(), 20);
    EXPECT_EQ(window->chase().sceneCount(), 20);
    EXPECT_EQ(window->chase().at(0, 20), 10);
    window->onInsertChaseFile();
    EXPECT_EQ(window->chaseList().count(), 20) << "nothing happens on a full chase";
}

TEST_F(SceneWindowTest, ColourRequestsWriteThreeChannelsUnlessAnIndexIsOutOfRange) {
    window->setBlock(31);
    // The indices count from 0, so these are the last three channels. Block 31 starts at index
    // 496, which puts 509 on fader 13.
    window->onColorRequest(ColorRequest{{255, 128, 0}, {509, 510, 511}});
    EXPECT_EQ(window->scene()[509], 255);
    EXPECT_EQ(window->scene()[510], 128);
    EXPECT_EQ(window->scene()[511], 0);
    EXPECT_EQ(window->faderPosition(13), 0) << "the faders follow";

    const SceneData before = window->scene();
    // 512 is one past the last index. The whole request is refused, so the valid indices 0 and 1
    // are not written either.
    window->onColorRequest(ColorRequest{{1, 2, 3}, {0, 1, 512}});
    EXPECT_EQ(window->scene(), before);
}

TEST_F(SceneWindowTest, ColourPickerOfTheWindowSetsTheScene) {
    window->onColorPicker();
    ColorPickerDialog* picker = window->colorPicker();
    ASSERT_NE(picker, nullptr);
    // The replaced chooser returns a fixed colour at once, so the test does not wait for a colour
    // dialog.
    picker->setChooser([](QWidget*, const QColor&) { return QColor(10, 20, 30); });
    // Only the first channel is typed; the other two colours are expected on the channels that
    // follow, so 40 gives indices 39 to 41.
    picker->channelEdit(0).setText(QStringLiteral("40"));
    emit picker->channelEdit(0).textEdited(QStringLiteral("40"));
    picker->onSetColor();
    picker->onApply();
    EXPECT_EQ(window->scene()[39], 10);
    EXPECT_EQ(window->scene()[40], 20);
    EXPECT_EQ(window->scene()[41], 30);
    window->onColorPicker();
    EXPECT_EQ(window->colorPicker(), picker) << "created once and kept";
}

TEST_F(SceneWindowTest, EditRequestLoadsTheSymptomsSceneOrChase) {
    SceneData scene{};
    scene[40] = 77;
    auto chase = std::make_unique<ChaseData>();
    chase->makeEmpty();
    chase->at(0, 1) = 5;
    chase->times[1] = 1.5f;
    // Both the scene and the chase are passed on each call; the first argument selects which is
    // loaded, 1 for the scene and 2 for the chase.
    window->onEditRequest(1, scene, *chase, "looks.sc");
    EXPECT_EQ(window->sceneName().text(), "looks");
    EXPECT_EQ(window->scene()[40], 77);
    EXPECT_EQ(window->block(), 2);

    window->onEditRequest(2, scene, *chase, "run.ch");
    EXPECT_EQ(window->chaseName().text(), "run");
    EXPECT_EQ(window->chase(), *chase);
    ASSERT_EQ(window->chaseList().count(), 1);
    EXPECT_EQ(entryText(0), "scene1, 1.500");
}

TEST_F(SceneWindowTest, DmxInTakesTheReceivingRangeOnlyWhenChecked) {
    DmxUniverse frame{};
    frame.fill(9);
    // First channel 3 and a count of 4 mean indices 2 to 5, but with the box unchecked the frame
    // is ignored.
    window->onDmxFrame(frame, 3, 4);
    EXPECT_EQ(window->scene()[2], 0);
    window->dmxInBox().setChecked(true);
    window->onDmxFrame(frame, 3, 4);
    EXPECT_EQ(window->scene()[1], 0);
    EXPECT_EQ(window->scene()[2], 9);
    EXPECT_EQ(window->scene()[5], 9);
    EXPECT_EQ(window->scene()[6], 0);
    EXPECT_EQ(window->faderPosition(2), 255 - 9);
    // A range reaching past the universe stops at channel 512.
    window->onDmxFrame(frame, 510, 100);
    EXPECT_EQ(window->scene()[511], 9);
}

TEST_F(SceneWindowTest, CaptionsBlinkWhileTheirFunctionRuns) {
    window->onActive();
    EXPECT_TRUE(window->blinkTimer().isActive());
    // The short first interval makes the blinking start almost at once; after that a blank caption
    // lasts 300 ms and a visible one 350 ms.
    EXPECT_EQ(window->blinkTimer().interval(), 10);
    window->blinkTick();
    EXPECT_EQ(WithoutMnemonic(window->activeButton().text()), "");
    EXPECT_EQ(window->activeButton().shortcut(), QKeySequence(Qt::ALT | Qt::Key_A))
        << "a blank caption keeps its letter";
    EXPECT_EQ(WithoutMnemonic(window->playButton().text()), "Play Chase");
    EXPECT_EQ(window->blinkTimer().interval(), 300);
    window->blinkTick();
    EXPECT_EQ(WithoutMnemonic(window->activeButton().text()), "Active");
    EXPECT_EQ(window->blinkTimer().interval(), 350);

    // With "Solo" and a playing chase only "Play Chase" blinks.
    window->soloBox().setChecked(true);
    // The active caption was left visible by the last tick, so it must stay so while this tick
    // blanks the other one.
    window->onPlayChase();
    window->blinkTick();
    EXPECT_EQ(WithoutMnemonic(window->activeButton().text()), "Active");
    EXPECT_EQ(WithoutMnemonic(window->playButton().text()), "");

    // Both commands are toggles, so the second call switches each function off. The play caption
    // returns at once, and the timer stops itself at the next tick.
    window->onActive();
    window->onPlayChase();
    EXPECT_EQ(WithoutMnemonic(window->playButton().text()), "Play Chase");
    window->blinkTick();
    EXPECT_FALSE(window->blinkTimer().isActive());
    EXPECT_EQ(WithoutMnemonic(window->activeButton().text()), "Active");
}

// The window, the hand-over on the cycle-done message and the cycle with a Submaster symptom
// that puts 100 on channels 1 and 2.
class SceneOutputTest : public SceneWindowTest {
protected:
    void SetUp() override {
        SceneWindowTest::SetUp();
        env.clock = &clock;
        env.stages = &nullCycleStages();
        env.symptoms.table = &table;
        // The lock lasts until the end of SetUp and is free again before a test runs its first
        // cycle.
        auto guard = table.lock();
        ClearTableAtStartUp(*guard);
        ASSERT_TRUE(AddSymptom(*guard, 0, kSubmaster));
        // At 255 the row's scene goes out unchanged, so its 100 is seen as 100 in the frame.
        guard->row(0).params[kSetting1] = 255;
        guard->row(0).scene[0] = 100;
        guard->row(0).scene[1] = 100;
    }
    // One cycle-done message followed by one cycle; returns the frame sent.
    DmxUniverse cycle() {
        const SceneWindowInputs inputs = window->liveInputs();
        // The window's state is handed over before the tick, so a command given just before this
        // call already shows in the returned frame.
        CycleDisplayUpdate(state, &inputs);
        clock.advanceMs(20);
        ProcessingTick(state, env);
        return state.sentFrame;
    }

    ManualClock clock;
    EngineState state;
    SymptomTable table;
    CycleEnvironment env;
};

TEST_F(SceneOutputTest, ActiveSceneOverlaysItsNonZeroChannelsOrReplacesAllWithSolo) {
    window->showFromMain();
    window->scene()[1] = 200;
    window->scene()[2] = 50;
    EXPECT_EQ(cycle()[1], 100) << "not active yet";
    window->onActive();
    // Channel 1 is 0 in the scene and keeps the symptom's 100, channel 2 shows the scene's 200,
    // and channel 3 gets 50 where the symptom sends nothing.
    DmxUniverse frame = cycle();
    EXPECT_EQ(frame[0], 100);
    EXPECT_EQ(frame[1], 200);
    EXPECT_EQ(frame[2], 50);

    // An all-zero scene adds nothing, unless "Solo" makes it black out everything.
    window->onClear();
    frame = cycle();
    EXPECT_EQ(frame[0], 100);
    EXPECT_EQ(frame[1], 100);
    window->soloBox().setChecked(true);
    frame = cycle();
    EXPECT_EQ(frame, DmxUniverse{});
}

TEST_F(SceneOutputTest, HidingTheWindowStopsItsOutputAtTheNextCycle) {
    window->showFromMain();
    addScene(60, "0");
    addScene(70, "0");
    addScene(80, "0");
    // Neither the symptom nor the chase uses channel 10, so its value shows whether the active
    // scene is going out.
    window->scene()[9] = 90;
    window->onActive();
    window->onPlayChase();
    DmxUniverse frame = cycle();
    EXPECT_EQ(frame[9], 90);
    window->close();
    EXPECT_FALSE(window->isVisible());
    frame = cycle();
    EXPECT_EQ(frame[9], 0);
    EXPECT_EQ(frame[0], 100) << "the symptoms go on";

    // Showing it again starts with both stopped.
    window->showFromMain();
    EXPECT_FALSE(window->sceneActive());
    EXPECT_FALSE(window->chasePlaying());
    // The scene still holds 90 on this channel; showing the window again must not send it until
    // Active is pressed.
    EXPECT_EQ(cycle()[9], 0);
}

TEST_F(SceneOutputTest, RestartingPlayChaseStartsAgainAtTheFirstFade) {
    {
        auto guard = table.lock();
        guard->row(0).params[kSetting1] = 0;  // no symptom output in the way
    }
    window->showFromMain();
    for (int k = 1; k <= 3; ++k) {
        window->scene().fill(0);
        // Scene k lights only channel k, so a frame shows which scenes are being faded.
        window->scene()[static_cast<std::size_t>(k - 1)] = 255;
        window->fadeTime().setText(QStringLiteral("0.2"));
        window->onAddScene();
    }
    window->onPlayChase();
    std::vector<DmxUniverse> first;
    // 25 cycles of 20 ms are 500 ms, enough to pass two fades of 0.2 seconds and enter the third.
    for (int i = 0; i < 25; ++i)
        first.push_back(cycle());
    EXPECT_NE(first.back(), first[2]) << "the chase has moved on";

    window->onPlayChase();
    // The working scene still has 255 on channel 3, but it was never made active, so nothing is
    // left to send.
    EXPECT_EQ(cycle(), DmxUniverse{}) << "stopped";
    window->onPlayChase();
    // Comparing whole frames cycle by cycle shows that the fade position starts again as well, and
    // not only the scene number.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(cycle(), first[static_cast<std::size_t>(i)]) << "cycle " << i;
}

}  // namespace
}  // namespace tarvolin::testing
