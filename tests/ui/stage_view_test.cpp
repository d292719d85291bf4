// "Stage View" in the desktop program: fixtures patched through the Fixture Setting (from the
// library or by hand) drawn from the frames the cycle sends, places dragged and kept across a
// restart, and the picture saved.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/processing_tick.h"
#include "engine/show.h"
#include "scenes/windows/address_list.h"
#include "scenes/windows/fixture_library_dialog.h"
#include "scenes/windows/fixture_panel.h"
#include "scenes/windows/fixture_setting_dialog.h"
#include "scenes/windows/scene_window.h"
#include "scenes/windows/stage_view.h"
#include "scenes/windows/stage_window.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/modal_dialogs.h"

namespace tarvolin::testing {
namespace {

// The rig: a dimmer + RGBW + strobe par at 1, an 8-channel head at 7 (pan 7, tilt 8, dimmer 9),
// both from the library, and a 2-channel fixture patched by hand at 15.
constexpr int kParDimmer = 1, kParRed = 2, kParGreen = 3, kParBlue = 4, kParWhite = 5;
constexpr int kHeadPan = 7, kHeadTilt = 8, kHeadDimmer = 9;
constexpr int kPlainFirst = 15;

class StageViewTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        // The user's own fixture folder holds the test's definitions.
        const char* home = std::getenv("HOME");
        previousHome = home ? std::optional<std::string>(home) : std::nullopt;
        setenv("HOME", folder.c_str(), 1);
        std::filesystem::create_directories(folder + "/.qlcplus");
        std::filesystem::copy(
            std::filesystem::path(TARVOLIN_SOURCE_DIR) / "tests/scenes/data/fixtures",
            folder + "/.qlcplus/fixtures", std::filesystem::copy_options::recursive);
        startWindow();
        messages.shown.clear();
    }
    void TearDown() override {
        if (previousHome)
            setenv("HOME", previousHome->c_str(), 1);
        else
            unsetenv("HOME");
        DesktopFixture::TearDown();
        std::filesystem::current_path(previousFolder);
    }

    // Opening the scene window stops its output: it opens once.
    SceneWindow& scene() {
        if (!window->sceneWindow())
            window->sceneSettingAction()->trigger();
        return *window->sceneWindow();
    }
    // Fixture `fixture` (1..16) through its Fixture Setting: from the library's `model` and
    // `mode` when given, else `channels` channels by hand.
    void patch(int fixture, int address, const char* model, const char* mode, int channels = 0) {
        SceneWindow& s = scene();
        if (!s.fixtureMode())
            s.onPatch();
        FixtureButton& button = s.fixturePanel()->button(fixture - 1);
        const bool set = WithModal<FixtureSettingDialog>(
            [&] { QTest::mouseClick(&button, Qt::RightButton); },
            [&](FixtureSettingDialog& d) {
                if (model) {
                    EXPECT_TRUE(WithModal<FixtureLibraryDialog>(
                        [&] { d.libraryButton().click(); },
                        [&](FixtureLibraryDialog& library) {
                            library.searchField().setText(QString::fromLatin1(model));
                            EXPECT_TRUE(library.selectMode(QString::fromLatin1(model),
                                                           QString::fromLatin1(mode)));
                            library.accept();
                        }));
                } else {
                    d.nameEdit().setText(QStringLiteral("Smoke"));
                    d.channelList().setEditText(QString::number(channels));
                }
                d.addressList().setEditText(QString::number(address));
                d.accept();
            });
        ASSERT_TRUE(set);
    }
    void patchRig() {
        patch(1, 1, "Par RGBW", "6 Channel");
        patch(2, kHeadPan, "Head 8", "8 Channel");
        patch(3, kPlainFirst, nullptr, nullptr, 2);
        // Back to the direct faders, live: fader i drives channel i + 1.
        scene().onPatch();
        scene().onActive();
    }
    void set(int channel, int value) { scene().setFaderPosition(channel - 1, 255 - value); }

    StageWindow& openStage() {
        for (QAction* action : window->windowsMenu()->actions()) {
            if (action->data().toInt() == kStageViewCommand) {
                EXPECT_EQ(ItemText(*action), "Stage View");
                action->trigger();
            }
        }
        StageWindow* stage = window->stageView().window();
        EXPECT_NE(stage, nullptr);
        return *stage;
    }
    // One cycle of the window's show and its cycle-done message, as the periodic timer runs it.
    void cycle() {
        window->cycleDisplay();
        CycleEnvironment env = window->liveShow().environment();
        clock.advanceMs(20);
        ProcessingTick(window->engineState(), env);
        QApplication::processEvents();
    }
    // The stage as it shows now, and the colour at the middle of fixture k's icon (k in patch
    // order) or at `offset` icons beside it.
    QImage shown(StageWindow& stage) { return stage.canvas().grab().toImage(); }
    QColor at(StageWindow& stage, std::size_t k, double dx = 0, double dy = 0) {
        const QImage image = shown(stage);
        const QRectF icon = stage.canvas().iconRect(k);
        const double ratio = image.devicePixelRatio();
        const QPointF p = icon.center() + QPointF(dx, dy) * icon.width();
        return image.pixelColor(static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio));
    }
    void shoot(StageWindow& stage, const char* name) {
        const QString shots =
            QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(shots);
        EXPECT_TRUE(stage.savePng(shots + QStringLiteral("/%1.png").arg(name)));
    }

    std::filesystem::path previousFolder;
    std::optional<std::string> previousHome;
};

::testing::AssertionResult Near(QColor colour, int red, int green, int blue, int within = 12) {
    if (std::abs(colour.red() - red) <= within && std::abs(colour.green() - green) <= within &&
        std::abs(colour.blue() - blue) <= within)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour " << colour.red() << ',' << colour.green() << ',' << colour.blue()
           << " is not near " << red << ',' << green << ',' << blue;
}

TEST_F(StageViewTest, LibraryParShinesInItsColourAndIsDarkAtDimmerZero) {
    patchRig();
    StageWindow& stage = openStage();
    const std::vector<StageFixture>& fixtures = window->stageView().model().fixtures();
    ASSERT_EQ(fixtures.size(), 3u);
    EXPECT_EQ(fixtures[0].kind, FixtureKind::Light);
    EXPECT_EQ(fixtures[1].kind, FixtureKind::MovingHead);
    EXPECT_EQ(fixtures[2].kind, FixtureKind::Unknown);

    set(kParDimmer, 255);
    set(kParRed, 255);
    cycle();
    EXPECT_TRUE(Near(at(stage, 0), 255, 0, 0));
    shoot(stage, "stage_view_red_par");

    // Dimmer 0: dark whatever the colour.
    set(kParGreen, 255);
    set(kParBlue, 255);
    set(kParWhite, 255);
    set(kParDimmer, 0);
    cycle();
    EXPECT_TRUE(Near(at(stage, 0), 0, 0, 0));
    set(kParDimmer, 128);
    cycle();
    EXPECT_TRUE(Near(at(stage, 0), 128, 128, 128, 3));
}

TEST_F(StageViewTest, MovingHeadsBeamTurnsWithPan) {
    patchRig();
    StageWindow& stage = openStage();
    set(kHeadDimmer, 255);
    set(kHeadTilt, 255);  // leaning 135 degrees: the beam reaches far out
    // A third of the pan range is 180 degrees: one third left of the centre points to the left.
    set(kHeadPan, 85);
    cycle();
    EXPECT_NEAR(window->stageView().model().looks()[1].beamAngle, -90.0f, 1.0f);
    // A little below the truss the head hangs from.
    EXPECT_TRUE(Near(at(stage, 1, -1.5, 0.15), 255, 255, 255, 110)) << "beam on the left";
    EXPECT_TRUE(Near(at(stage, 1, 1.5, 0.15), 42, 42, 51, 10)) << "floor on the right";
    shoot(stage, "stage_view_head_left");
    set(kHeadPan, 170);
    cycle();
    EXPECT_NEAR(window->stageView().model().looks()[1].beamAngle, 90.0f, 1.0f);
    EXPECT_TRUE(Near(at(stage, 1, 1.5, 0.15), 255, 255, 255, 110)) << "beam on the right";
    EXPECT_TRUE(Near(at(stage, 1, -1.5, 0.15), 42, 42, 51, 10)) << "floor on the left";
    shoot(stage, "stage_view_head_right");
}

TEST_F(StageViewTest, FixtureWithoutDefinitionIsGreyAtTheAverageOfItsChannels) {
    patchRig();
    StageWindow& stage = openStage();
    set(kPlainFirst, 10);
    set(kPlainFirst + 1, 41);
    cycle();
    EXPECT_TRUE(Near(at(stage, 2), 25, 25, 25, 0));
    set(kPlainFirst, 255);
    set(kPlainFirst + 1, 255);
    cycle();
    EXPECT_TRUE(Near(at(stage, 2), 255, 255, 255, 0));
}

TEST_F(StageViewTest, EachCycleRepaintsOnlyTheFixturesThatChanged) {
    patchRig();
    StageWindow& stage = openStage();
    // The window paints on the next turn of the event loop after the cycle asked for it.
    cycle();
    QApplication::processEvents();
    set(kPlainFirst, 200);
    cycle();
    QApplication::processEvents();
    EXPECT_EQ(stage.canvas().fixturesPainted(), 1);
    // A cycle that changes nothing paints nothing.
    const int paints = stage.canvas().paints();
    cycle();
    QApplication::processEvents();
    EXPECT_EQ(stage.canvas().paints(), paints);
    // Closed, it no longer has the cycle fill the snapshot for it.
    EXPECT_TRUE(window->engineState().graphs.hasReaders());
    stage.close();
    cycle();
    EXPECT_FALSE(window->engineState().graphs.hasReaders());
}

TEST_F(StageViewTest, DraggedPlacesAndLibraryRolesSurviveARestart) {
    patchRig();
    StageWindow& stage = openStage();
    StageCanvas& canvas = stage.canvas();
    const QPoint from = canvas.iconRect(0).center().toPoint();
    const QPoint to(canvas.width() * 3 / 4, canvas.height() * 9 / 10);
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&canvas, (from + to) / 2);
    QTest::mouseMove(&canvas, to);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_NEAR(canvas.iconRect(0).center().x(), to.x(), 1.0);
    EXPECT_NEAR(canvas.iconRect(0).center().y(), to.y(), 1.0);
    const StagePosition placed = *window->stageView().settings().positions[0];

    dialogs.nextSave = file("rig.tvl");
    ASSERT_EQ(window->onSaveProjectAs(), MainWindow::SaveResult::Saved);
    window.reset();
    startWindow(file("rig.tvl"));
    ASSERT_EQ(window->projectPath(), file("rig.tvl"));
    ASSERT_TRUE(window->stageView().settings().positions[0]);
    // Kept in ten-thousandths of the stage.
    EXPECT_NEAR(window->stageView().settings().positions[0]->x, placed.x, 1e-4);
    EXPECT_NEAR(window->stageView().settings().positions[0]->y, placed.y, 1e-4);
    EXPECT_FALSE(window->stageView().settings().positions[1]) << "never dragged";

    // The par is still the library's: red is red, not the grey of an unknown fixture.
    scene().onActive();
    set(kParDimmer, 255);
    set(kParRed, 255);
    StageWindow& again = openStage();
    cycle();
    EXPECT_NEAR(again.canvas().iconRect(0).center().x(), placed.x * again.canvas().width(), 1.0);
    EXPECT_TRUE(Near(at(again, 0), 255, 0, 0));
    shoot(again, "stage_view_after_restart");

    // "Default Layout" puts it back in its row, for good.
    again.action(kStageDefaultLayout)->trigger();
    EXPECT_FALSE(window->stageView().settings().positions[0]);
    window.reset();
    startWindow(file("rig.tvl"));
    EXPECT_FALSE(window->stageView().settings().positions[0]);
}

TEST_F(StageViewTest, TheWindowClosesWithEscapeAndComesBackWhereItWasLeft) {
    patchRig();
    StageWindow& stage = openStage();
    QAction* item = nullptr;
    for (QAction* action : window->windowsMenu()->actions())
        if (action->data().toInt() == kStageViewCommand)
            item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(stage.windowType(), Qt::Window) << "maximised like any window";
    // Its commands are on the stage's own context menu too.
    const QList<QAction*> onStage = stage.canvas().actions();
    EXPECT_TRUE(stage.canvas().contextMenuPolicy() == Qt::ActionsContextMenu);
    EXPECT_TRUE(onStage.contains(stage.action(kStageSavePng)));
    EXPECT_TRUE(onStage.contains(stage.action(kStageDefaultLayout)));
    EXPECT_EQ(ItemText(*stage.action(kStageSavePng)), QString::fromUtf8("Save as PNG\u2026"));

    const QRect placed(stage.x() + 40, stage.y() + 30, stage.width() + 120, stage.height() + 60);
    stage.setGeometry(placed);
    QTest::keyClick(&stage, Qt::Key_Escape);
    EXPECT_FALSE(stage.isVisible());
    EXPECT_FALSE(item->isChecked());

    window.reset();
    startWindow();
    StageWindow& again = openStage();
    EXPECT_EQ(again.geometry(), placed);
}

TEST_F(StageViewTest, ASaveThatFailsSaysWhy) {
    StageWindow& stage = openStage();
    QString why;
    EXPECT_FALSE(stage.savePng(QString::fromStdString(file("no such folder/stage.png")), &why));
    EXPECT_FALSE(why.isEmpty());
}

}  // namespace
}  // namespace tarvolin::testing
