// The DMX setting windows driven through the main window's menus over a virtual USB-DMX512
// interface: the output speed limit and the output channel range reach the bytes the interface
// receives, the receiving channels reach the DMX input, and both reach config.dat at exit. The
// channel grid is driven by the mouse.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dmx/interface_menus.h"
#include "dmx/speed_limit.h"
#include "dmx/windows/channel_selection_dialog.h"
#include "dmx/windows/output_channels_dialog.h"
#include "dmx/windows/output_speed_dialog.h"
#include "dmx/windows/receiving_channels_dialog.h"
#include "engine/processing_tick.h"
#include "persistence/config_file.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "ui/desktop_runtime.h"
#include "ui/dmx_menus.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/modal_dialogs.h"
#include "ui/support/runtime_fixture.h"

namespace tarvolin::testing {
namespace {

class DmxWindowsTest : public RuntimeFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        startRuntime();
        ASSERT_EQ(window->interfaceEnabled(), 1);
    }
    // One cycle whose symptoms left every channel at `level` (the symptoms' merge is what the
    // limiter works on), then the slots of the frame OUT 1 received (the start code excluded).
    std::vector<std::uint8_t> cycle(std::uint8_t level) {
        // Earlier writes are dropped, so the frame returned is from this cycle; if none was
        // written, the result is empty.
        ftdi->unit(0).clearCalls();
        // Filled anew for each call, so the level given to the limiter is the raw one and not what
        // an earlier cycle left behind.
        window->engineState().workUniverse.fill(level);
        CycleEnvironment env = window->liveShow().environment();
        clock.advanceMs(30);
        ProcessingTick(window->engineState(), env);
        QApplication::processEvents();
        std::vector<std::uint8_t> sent;
        for (const VirtualFtdiCall& call : ftdi->unit(0).calls()) {
            // Single-byte writes, such as a start code sent by itself, are passed over. If there
            // are several longer writes, the last one counts.
            if (call.name == "write" && call.bytes.size() > 1) {
                sent = call.bytes;
            }
        }
        return sent;
    }

    // Looks the item up by its caption and then checks the command number it carries.
    QAction& configItem(const char* caption, int command) {
        for (QAction* action : window->configurationMenu()->actions()) {
            if (ItemText(*action) == QLatin1String(caption)) {
                EXPECT_EQ(action->data().toInt(), command);
                return *action;
            }
        }
        // ASSERT macros cannot be used in a function that returns a value. The failure is recorded
        // instead and an unconnected action is returned, so triggering it does nothing.
        ADD_FAILURE() << "no item " << caption;
        static QAction none;
        return none;
    }
    void speedWindow(const std::function<void(OutputSpeedDialog&)>& answer) {
        ASSERT_TRUE(WithModal<OutputSpeedDialog>(
            [&] { configItem("Speed DMX Output", 32802).trigger(); }, answer));
    }
};

// Slider position 8 means no limit. Position 4 lets a channel rise by 15 a cycle, and position 3
// of the other slider lets it fall by 7.
TEST_F(DmxWindowsTest, SpeedWindowLimitsTheSentFrameOnlyThroughOkAndApply) {
    ASSERT_EQ(cycle(255), std::vector<std::uint8_t>(512, 255)) << "no limit at start-up";

    speedWindow([](OutputSpeedDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "DMX Output Speed");
        EXPECT_EQ(dialog.upSlider().value(), 8);
        EXPECT_EQ(dialog.downSlider().value(), 8);
        EXPECT_EQ(dialog.exclusionEdit().text(), "");
        dialog.upSlider().setValue(4);
        dialog.exclusionEdit().setText(QStringLiteral("10,11,512"));
        dialog.okButton().click();
    });
    for (int n = 1; n <= 17; ++n) {
        const std::vector<std::uint8_t> sent = cycle(255);
        ASSERT_EQ(sent.size(), 512u);
        // The climb starts from 0 although the unlimited cycle before it sent 255: 15, 30, and so
        // on to 240 in cycle 16, then 15 * 17 = 255, reached without overshooting.
        ASSERT_EQ(sent[0], n < 17 ? 15 * n : 255) << "cycle " << n;
        // Slots count from 0, so these three are the exempt channels 10, 11 and 512, which jump to
        // full at once. Slot 11 is channel 12, the first one after them that is limited like
        // channel 1.
        EXPECT_EQ(sent[9], 255);
        EXPECT_EQ(sent[10], 255);
        EXPECT_EQ(sent[511], 255);
        EXPECT_EQ(sent[11], sent[0]);
    }

    // The sliders do nothing by themselves: Cancel leaves the tables, and the reopened window
    // lists the exempt channels.
    speedWindow([](OutputSpeedDialog& dialog) {
        EXPECT_EQ(dialog.upSlider().value(), 4);
        // Typed as "10,11,512", the list comes back with other separators and one at the end: the
        // text is rebuilt from the stored channels, not remembered.
        EXPECT_EQ(dialog.exclusionEdit().text(), "10; 11; 512; ");
        dialog.upSlider().setValue(1);
        dialog.cancelButton().click();
    });
    EXPECT_EQ(window->speedTables().rise(SpeedTables::kSliderEntry), 15);

    // Apply takes effect while the window stays open; down 3 limits falls to 7 per cycle.
    speedWindow([this](OutputSpeedDialog& dialog) {
        dialog.upSlider().setValue(8);
        dialog.downSlider().setValue(3);
        // The new text replaces the former list, so channels 10, 11 and 512 are no longer exempt.
        dialog.exclusionEdit().setText(QStringLiteral("2"));
        dialog.applyButton().click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(window->speedTables().fall(SpeedTables::kSliderEntry), 7);
        // Cancel after Apply takes nothing back; the cycle below still runs with the applied
        // limits.
        dialog.cancelButton().click();
    });
    const std::vector<std::uint8_t> falling = cycle(0);
    // One cycle down from 255 is 255 - 7 = 248, while channel 2 drops to 0 at once.
    EXPECT_EQ(falling[0], 248);
    EXPECT_EQ(falling[1], 0) << "exempt";
    speedWindow([](OutputSpeedDialog& dialog) { EXPECT_EQ(dialog.exclusionEdit().text(), "2; "); });
}

TEST_F(DmxWindowsTest, RangeWindowRefusesBadEntriesAndClearsTheFramesBeyondANewWindow) {
    struct Case {
        const char* first;
        const char* last;
        const char* message;  // nullptr: taken
    };
    // The entry that is taken has to stay last, because it closes the dialog and the checks before
    // it expect the range still to be 1..512. Equal ends are refused too: the first channel must
    // be strictly below the last. The leading 0 in "010" makes it octal, 1 * 8 + 0 = 8.
    const Case cases[] = {
        {"1", "1", "Fist DMX channel must be less then last"},
        {"0", "5", "Range for fist DMX channel is from 1 to 512"},
        {"5", "600", "Range for last DMX channel is from 1 to 512"},
        {"010", "12", nullptr},  // read as 8..12
    };
    ASSERT_EQ(cycle(255), std::vector<std::uint8_t>(512, 255));
    UsbDmxInterface& usb = *runtime->usbInterface();
    // Set after a refused entry has passed its checks. A fatal failure inside the lambda leaves
    // only the lambda, so this also tells whether the loop got that far.
    bool refusedOnce = false;
    ASSERT_TRUE(WithModal<OutputChannelsDialog>(
        [&] { window->dmxMenus().action(InterfaceMenus::kOut1Channels)->trigger(); },
        [&](OutputChannelsDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Output DMX Setting");
            EXPECT_EQ(dialog.firstEdit().text(), "1");
            EXPECT_EQ(dialog.lastEdit().text(), "512");
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.first) + ".." + c.last);
                // Emptied for each entry, so that the comparison sees the messages of this entry
                // alone.
                messages.shown.clear();
                dialog.firstEdit().setText(QString::fromLatin1(c.first));
                dialog.lastEdit().setText(QString::fromLatin1(c.last));
                dialog.okButton().click();
                if (c.message) {
                    ASSERT_EQ(messages.texts(), std::vector<std::string>{c.message});
                    EXPECT_EQ(messages.shown[0].title, "");
                    EXPECT_TRUE(dialog.isVisible());
                    // A refused entry stores neither of its two numbers, even when one of them
                    // would be valid.
                    EXPECT_EQ(usb.out1First.load(), 1);
                    EXPECT_EQ(usb.out1Last.load(), 512);
                    refusedOnce = true;
                } else {
                    EXPECT_TRUE(messages.shown.empty());
                    EXPECT_FALSE(dialog.isVisible());
                }
            }
        }));
    EXPECT_TRUE(refusedOnce);
    EXPECT_EQ(usb.out1First.load(), 8);
    EXPECT_EQ(usb.out1Last.load(), 12);
    // Channels 8..12 go out as slots 1..5; the slots beyond them were cleared, not left at 255.
    std::vector<std::uint8_t> expected(512, 0);
    // The range 8..12 has 12 - 8 + 1 = 5 channels, and they move to the front of the frame.
    std::fill(expected.begin(), expected.begin() + 5, 255);
    EXPECT_EQ(cycle(255), expected);

    // OUT 2's item edits OUT 2's window; Cancel stores nothing.
    ASSERT_TRUE(WithModal<OutputChannelsDialog>(
        [&] { window->dmxMenus().action(InterfaceMenus::kOut2Channels)->trigger(); },
        [&](OutputChannelsDialog& dialog) {
            EXPECT_EQ(dialog.firstEdit().text(), "1");
            // OK is not clicked, so the 100 stays in the dialog and the stored first channel is
            // still 1.
            dialog.firstEdit().setText(QStringLiteral("100"));
        }));
    EXPECT_EQ(usb.out2First.load(), 1);

    // The file is read after the shutdown because that is when the settings are written to it.
    window->shutDown();
    const ConfigData saved = ParseConfig(readFile("config.dat"));
    EXPECT_EQ(saved.out1First, 8);
    EXPECT_EQ(saved.out1Last, 12);
    EXPECT_EQ(saved.out2First, 1);
    EXPECT_EQ(saved.out2Last, 512);
}

TEST_F(DmxWindowsTest, ReceivingWindowKeepsWhatWasTypedAndSetsTheReceiver) {
    DmxReceiver& input = runtime->usbInterface()->input;
    QAction* item = window->dmxMenus().action(InterfaceMenus::kInChannels);
    ASSERT_NE(item, nullptr);
    // This window is modeless, so the trigger returns at once and the test can work on the open
    // window without a modal helper.
    item->trigger();
    ReceivingChannelsDialog* dialog = window->receivingWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Receiving channels");
    EXPECT_EQ(dialog->countEdit().text(), "24");
    EXPECT_EQ(dialog->firstEdit().text(), "1");

    struct Case {
        const char* count;
        const char* first;
        const char* message;  // "" when taken
        int receiveCount, receiveFirst;
        bool open;
    };
    // The cases build on each other, since the values stored by one are there for the next. The
    // count is judged by itself: 600 is refused and 24 stays, but 20 is stored although the first
    // channel beside it is refused. With 20 channels from -30 the last would be -30 + 20 - 1 =
    // -11, short of channel 1. In the last case "010" is octal 8 and "0x10" is hexadecimal 16.
    const Case cases[] = {
        {"600", "10", "DMX channel range is from 1 to 512!", 24, 1, true},
        {"20", "-30", "First DMX channel must be larger in contrast with DMX channel range", 20, 1,
         true},
        {"512", "-512", "First DMX channel range is from -511 to 512!", 512, 1, true},
        {"10", "513", "First DMX channel range is from -511 to 512!", 10, 1, true},
        {"010", "0x10", "", 8, 16, false},
    };
    // A value other than 1 is put in first, so the first case shows that a refusal sets the first
    // channel back to 1 and does not merely leave it alone.
    input.receiveFirst.store(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " / " + c.first);
        messages.shown.clear();
        dialog->countEdit().setText(QString::fromLatin1(c.count));
        dialog->firstEdit().setText(QString::fromLatin1(c.first));
        dialog->okButton().click();
        if (*c.message) {
            ASSERT_EQ(messages.texts(), std::vector<std::string>{c.message});
            EXPECT_EQ(messages.shown[0].title, "Tarvolin");
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        EXPECT_EQ(input.receiveCount.load(), c.receiveCount);
        EXPECT_EQ(input.receiveFirst.load(), c.receiveFirst);
        // A refusal leaves the window open for another try; an accepted entry closes it.
        EXPECT_EQ(dialog->isVisible(), c.open);
    }

    // Shown again, the same window keeps the last typed texts, even after Cancel.
    item->trigger();
    // The pointer is the same as before, so the window is reused and its fields hold whatever was
    // typed last.
    EXPECT_EQ(window->receivingWindow(), dialog);
    dialog->countEdit().setText(QStringLiteral("99"));
    dialog->cancelButton().click();
    item->trigger();
    EXPECT_EQ(dialog->countEdit().text(), "99");
    EXPECT_EQ(dialog->firstEdit().text(), "0x10");
    // Cancel keeps the typed 99 in the field but not in the receiver, which still has the 8 from
    // the last accepted entry.
    EXPECT_EQ(input.receiveCount.load(), 8);

    window->shutDown();
    const ConfigData saved = ParseConfig(readFile("config.dat"));
    EXPECT_EQ(saved.receiveCount, 8);
    EXPECT_EQ(saved.receiveFirst, 16);
}

using ChannelGridTest = DesktopFixture;

// Delivers the event at once, so its effect can be checked on the next line. Qt reports the
// buttons still held down after the event, hence none for a release. sendEvent does not take
// ownership, so the event may live on the stack.
void sendMouse(QWidget& widget, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(ChannelGridTest, ClicksToggleTheirCellsMarkAndADoubleClickLeavesIt) {
    DmxUniverse marks{};
    marks[0] = 7;  // any non-zero value is a mark
    DmxUniverse shown{};
    shown[32] = 200;
    // The checks run inside a timer callback; without this flag a callback that found no grid
    // would let them be skipped unnoticed.
    bool seen = false;
    // SelectChannels blocks until its window closes, so the steps are queued beforehand and run
    // from the window's own event loop.
    QTimer::singleShot(0, [&] {
        auto* grid = qobject_cast<ChannelSelectionDialog*>(QApplication::activeModalWidget());
        if (!grid) {
            return;
        }
        seen = true;
        EXPECT_EQ(grid->windowTitle(), "Select DMX Channels");
        // 32 x 16 cells, each with room for its number in the dialog's font.
        const QSize cell = grid->cellSize();
        EXPECT_GE(cell.width(), grid->fontMetrics().horizontalAdvance(QStringLiteral("512")));
        EXPECT_GE(cell.height(), grid->fontMetrics().height());
        EXPECT_GE(grid->width(), 32 * cell.width());
        EXPECT_GE(grid->height(), 16 * cell.height());
        const QPoint inside(cell.width() / 2, cell.height() / 2);
        const QPoint channel33 = grid->cellOrigin(33) + inside;  // column 0, row 1
        auto click = [&](QPoint at) {
            sendMouse(*grid, QEvent::MouseButtonPress, at);
            sendMouse(*grid, QEvent::MouseButtonRelease, at);
        };
        // The marks are read while the window is still open: each click writes to the caller's
        // array directly, 255 for a mark and 0 for none.
        click(channel33);
        EXPECT_EQ(marks[32], 255);
        click(channel33);
        EXPECT_EQ(marks[32], 0);
        // A double click: both of its presses toggle, whether the platform reports the second
        // one as a press and a double click or as the double click alone.
        click(channel33);
        sendMouse(*grid, QEvent::MouseButtonPress, channel33);
        sendMouse(*grid, QEvent::MouseButtonDblClick, channel33);
        sendMouse(*grid, QEvent::MouseButtonRelease, channel33);
        EXPECT_EQ(marks[32], 0);
        click(channel33);
        sendMouse(*grid, QEvent::MouseButtonDblClick, channel33);
        sendMouse(*grid, QEvent::MouseButtonRelease, channel33);
        EXPECT_EQ(marks[32], 0);

        // Two pixels inside the lower right corner of the last cell, column 31 of row 15, to show
        // that the cell takes clicks up to its far edge.
        click(grid->cellOrigin(512) +
              QPoint(cell.width() - 2, cell.height() - 2));  // channel 512's cell
        click(QPoint(5, 5));                        // channel 1: marked with 7, unmarked by a click
        // This click and the next hit no cell; had either been assigned to a nearby channel, the
        // final comparison would show an extra mark.
        click(QPoint(32 * cell.width() + 2, 10));   // right of the grid
        click(QPoint(10, 16 * cell.height() + 5));  // below it
        const QImage shot = grid->grab().toImage();
        // Red and green fall as the level rises: 200 gives 255 - 200 = 55, while a level of 0 is
        // drawn with 220 and not with 255.
        EXPECT_EQ(shot.pixelColor(3, 3), QColor(220, 220, 255));
        EXPECT_EQ(shot.pixelColor(grid->cellOrigin(33) + QPoint(3, 3)), QColor(55, 55, 255))
            << "channel 33 shows 200";
        // Closing the grid ends its event loop; until then SelectChannels below does not return.
        grid->close();
    });
    SelectChannels(marks, shown);
    ASSERT_TRUE(seen);
    DmxUniverse expected{};
    // Channel 512 alone stays marked: channel 1 lost its 7 to a single click, and channel 33 was
    // toggled an even number of times.
    expected[511] = 255;
    EXPECT_EQ(marks, expected) << "the changes outlive the window";
}

}  // namespace
}  // namespace tarvolin::testing
