// The track generator opened from the scene window's "Track": loading the working chase, writing
// the points back with the axis warning, dragging on the pad and "Scene On" driving the faders.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "dmx/windows/channel_selection_dialog.h"
#include "platform/fakes/recording_user_messages.h"
#include "scenes/windows/scene_window.h"
#include "scenes/windows/track_generator.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/modal_dialogs.h"
#include "ui/support/qt_app.h"

namespace tarvolin::testing {
namespace {

// Looks through the window's descendant buttons and returns the first whose text, with the
// mnemonic marker taken out, equals the given one. A reference has to be returned, so a missing
// button records a failure and then ends the whole test program.
QPushButton& buttonOf(QWidget& window, const QString& text) {
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (WithoutMnemonic(b->text()) == text)
            return *b;
    ADD_FAILURE() << "no button " << text.toStdString();
    std::abort();
}

class TrackGeneratorTest : public ::testing::Test {
protected:
    // The application object must exist before any widget is built. The window gets the address of
    // the fixture's axis sets, so a test can change them after this point and can read back what
    // the dialogs put there.
    void SetUp() override {
        qtApp();
        setUserMessages(&messages);
        axis.axisX[2] = 1;  // pan on channel 3
        axis.axisY[3] = 1;  // tilt on channel 4
        window = std::make_unique<SceneWindow>(nullptr, &axis);
        window->chase().makeEmpty();
    }
    // The window goes first, while the message recorder is still installed. The global pointer is
    // then cleared before the recorder itself is destroyed with the fixture.
    void TearDown() override {
        window.reset();
        setUserMessages(nullptr);
    }

    TrackGenerator& openTrack() {
        buttonOf(*window, QStringLiteral("Track")).click();
        TrackGenerator* track = window->trackGenerator();
        EXPECT_NE(track, nullptr);
        EXPECT_TRUE(track->isVisible());
        return *track;
    }

    // Delivers a mouse event straight to the pad, with the position in pad coordinates. sendEvent
    // returns after the handler has run, so results can be checked on the next line. On release
    // the left button is no longer among the held ones, as Qt reports it.
    void mouse(QEvent::Type type, QPointF at) {
        TrackPad& pad = window->trackGenerator()->pad();
        QMouseEvent event(type, at, pad.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&pad, &event);
    }

    RecordingUserMessages messages;
    AxisChannelSets axis;
    // Declared after the axis sets it points to, so it would be destroyed before them.
    std::unique_ptr<SceneWindow> window;
};

TEST_F(TrackGeneratorTest, EveryShowingReloadsThePointsFromTheWorkingChase) {
    ChaseData& chase = window->chase();
    // Chase steps count from 1 and path points from 0: step 3 holds 10 * 3 = 30 and 200, and comes
    // back as point 2.
    for (int k = 1; k <= 3; ++k) {
        chase.times[k] = 1.0f;
        chase.at(2, k) = static_cast<std::uint8_t>(10 * k);
        chase.at(3, k) = 200;
    }
    TrackGenerator& track = openTrack();
    ASSERT_EQ(track.path().count(), 3);
    EXPECT_EQ(track.path().point(2), (TrackPoint{30, 200}));
    EXPECT_EQ(track.timeEdit().text(), QStringLiteral("1.00"));
    EXPECT_EQ(track.sceneBox().count(), 3);
    EXPECT_EQ(track.positionLabel().text(), QStringLiteral("[0/3]: X = 10  Y = 200"));

    // Edits that were not written are gone when the window comes back.
    buttonOf(track, QStringLiteral("Remove")).click();
    track.hide();
    // Showing the generator again reuses the same object, so the old reference stays valid and the
    // removed point is back.
    EXPECT_EQ(&openTrack(), &track);
    EXPECT_EQ(track.path().count(), 3);

    for (int i = 0; i < 5; ++i)
        buttonOf(track, QStringLiteral("Insert")).click();
    buttonOf(track, QStringLiteral("Set Path")).click();  // "Circle" is preselected
    track.adjustSize();
    EXPECT_TRUE(track.grab().toImage().save(QStringLiteral("track_generator.png")));
}

TEST_F(TrackGeneratorTest, FourPointsWithoutMixingBecomeFourTrackEntries) {
    // Two marker values outside the axis channels. With both mix boxes off, neither may reach the
    // written steps.
    window->scene()[100] = 77;
    window->chase().at(50, 1) = 9;
    TrackGenerator& track = openTrack();
    // A chase without timed steps still opens with one point, so three inserts make four.
    EXPECT_EQ(track.path().count(), 1);
    EXPECT_EQ(track.timeEdit().text(), QStringLiteral("2.00"));
    for (int i = 0; i < 3; ++i)
        buttonOf(track, QStringLiteral("Insert")).click();
    track.shapeBox().setCurrentText(QStringLiteral("Line Hor."));
    buttonOf(track, QStringLiteral("Set Path")).click();
    track.mixScene().setChecked(false);
    track.mixChase().setChecked(false);

    buttonOf(track, QStringLiteral("OK")).click();

    EXPECT_FALSE(track.isVisible());
    const ChaseData& chase = window->chase();
    for (int k = 1; k <= 4; ++k) {
        // Four points leave three gaps of 255 / 3 = 85, giving 0, 85, 170 and 255, while Y stays
        // at 127.
        EXPECT_EQ(chase.at(2, k), std::min(255, 85 * (k - 1)));
        EXPECT_EQ(chase.at(3, k), 127);
    }
    EXPECT_EQ(chase.at(50, 1), 0);
    EXPECT_EQ(chase.at(100, 1), 0);
    ASSERT_EQ(window->chaseList().count(), 4);
    EXPECT_EQ(window->chaseList().item(0)->text(), QStringLiteral("track1, 2.000"));
    EXPECT_EQ(window->chaseList().item(3)->text(), QStringLiteral("track4, 2.000"));
}

TEST_F(TrackGeneratorTest, WithoutBothAxesTheWarningDecidesWhetherAnythingIsWritten) {
    axis.axisY.fill(0);
    TrackGenerator& track = openTrack();
    // A copy, so the later comparison is with the chase as it was before the click.
    const ChaseData before = window->chase();

    // The answer has to be queued before the click, because the warning is raised and answered
    // inside it.
    messages.queueAnswer(MessageAnswer::No);
    buttonOf(track, QStringLiteral("OK")).click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Axis X/Y not set! Track will be lost! Continue?");
    EXPECT_EQ(messages.messages()[0].title, "Warning");
    EXPECT_EQ(window->chase(), before);
    EXPECT_TRUE(track.isVisible());
    EXPECT_EQ(window->chaseList().count(), 0);

    messages.queueAnswer(MessageAnswer::Yes);
    buttonOf(track, QStringLiteral("Apply")).click();
    // Yes still writes the pan value to its channel, although tilt has none.
    EXPECT_EQ(window->chase().at(2, 1), 5);
    EXPECT_EQ(window->chaseList().count(), 1);
}

TEST_F(TrackGeneratorTest, DraggingOutsideThePadIsClampedAndGetAllMovesEveryPoint) {
    // Two timed steps give the two points that are placed below.
    window->chase().times[1] = 1.0f;
    window->chase().times[2] = 1.0f;
    TrackGenerator& track = openTrack();
    track.resize(400, 400);
    TrackPad& pad = track.pad();
    track.path().setPoint(0, 100, 100);
    track.path().setPoint(1, 150, 150);

    mouse(QEvent::MouseButtonPress, pad.toWidget(150, 150));
    EXPECT_EQ(track.path().selected(), 1);
    // Left of and below the pad: X stops at 0 and Y, which grows downwards, at 255.
    mouse(QEvent::MouseMove, QPointF(-50, pad.height() + 50.0));
    mouse(QEvent::MouseButtonRelease, QPointF(-50, pad.height() + 50.0));
    EXPECT_EQ(track.path().point(1), (TrackPoint{0, 255}));

    // The drag from (60, 60) to (70, 50) is a shift of +10 and -10, applied to both points: (100,
    // 100) becomes (110, 90) and (0, 255) becomes (10, 245).
    track.getAllBox().setChecked(true);
    mouse(QEvent::MouseButtonPress, pad.toWidget(60, 60));  // not on a point
    mouse(QEvent::MouseMove, pad.toWidget(70, 50));
    mouse(QEvent::MouseButtonRelease, pad.toWidget(70, 50));
    EXPECT_EQ(track.path().point(0), (TrackPoint{110, 90}));
    EXPECT_EQ(track.path().point(1), (TrackPoint{10, 245}));
}

TEST_F(TrackGeneratorTest, SceneOnPutsTheSelectedPointOnTheFadersAtOnce) {
    TrackGenerator& track = openTrack();
    track.path().setPoint(0, 40, 60);
    track.invertY().setChecked(true);
    track.sceneOn().setChecked(true);
    EXPECT_EQ(window->scene()[2], 40);
    // Inverted tilt is 255 - 60 = 195. The fader positions run the other way from the values, so
    // 40 sits at 215 and 195 at 60.
    EXPECT_EQ(window->scene()[3], 195);
    EXPECT_EQ(window->faderPosition(2), 255 - 40);
    EXPECT_EQ(window->faderPosition(3), 255 - 195);

    buttonOf(track, QStringLiteral("Right")).click();
    EXPECT_EQ(window->scene()[2], 41);
    track.plusTen().setChecked(true);
    // Up lowers Y by ten, from 60 to 50, and the inversion turns that into 255 - 50 = 205.
    buttonOf(track, QStringLiteral("Up")).click();
    EXPECT_EQ(window->scene()[3], 205);  // tilt 50, inverted
}

TEST_F(TrackGeneratorTest, TheAxisButtonsEditTheirOwnSet) {
    TrackGenerator& track = openTrack();
    // Builds the action to run inside the open channel grid. The channel is captured by value
    // because the parameter is gone by the time the action runs.
    const auto clickChannel = [](int channel) {
        return [channel](ChannelSelectionDialog& grid) {
            // A few pixels in from the corner, so the click lands inside the cell.
            const QPoint at = grid.cellOrigin(channel) + QPoint(3, 3);
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(
                    type, QPointF(at), grid.mapToGlobal(QPointF(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
                QApplication::sendEvent(&grid, &event);
            }
            // Closes the modal dialog, which lets the button click that opened it return.
            grid.accept();
        };
    };
    ASSERT_TRUE(WithModal<ChannelSelectionDialog>(
        [&] { buttonOf(track, QStringLiteral("Axis X")).click(); },
        std::function<void(ChannelSelectionDialog&)>(clickChannel(9))));
    // Channel 9 is index 8. Only the X set gains the mark.
    EXPECT_NE(axis.axisX[8], 0);
    EXPECT_EQ(axis.axisY[8], 0);
    ASSERT_TRUE(WithModal<ChannelSelectionDialog>(
        [&] { buttonOf(track, QStringLiteral("Axis Y")).click(); },
        std::function<void(ChannelSelectionDialog&)>(clickChannel(4))));
    EXPECT_EQ(axis.axisY[3], 0);  // tilt channel 4 was marked: the click unmarks it
    // Editing the Y set leaves the X mark on channel 3 alone.
    EXPECT_NE(axis.axisX[2], 0);
}

}  // namespace
}  // namespace tarvolin::testing
