// The desktop program under remote control: Configuration → "OSC…" applies its choice at once
// and the next start takes it from the settings file; a remote's commands move the window's own
// buttons, DJ buttons, Manual BPM window and row buttons, so the window shows what the show does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <memory>
#include <string>

#include "audio/windows/manual_bpm_window.h"
#include "dmx/network_output.h"
#include "dmx/windows/network_output_dialog.h"
#include "engine/osc_settings.h"
#include "persistence/settings_file.h"
#include "platform/fakes/fake_osc_endpoint.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/desktop_runtime.h"
#include "ui/osc_settings_dialog.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/modal_dialogs.h"
#include "ui/support/runtime_fixture.h"
#include "ui/symptom_list_model.h"

namespace tarvolin::testing {
namespace {

// The tests start the program themselves, most of them after preparing the settings file or the
// endpoint. The fake endpoint stands in for the network on both sides: it records what the program
// asks for and hands in the remote's messages.
class RemoteControlWindow : public RuntimeWindowFixture {
protected:
    // Stops a running program first, so a second call in one test is a restart. The folder stays
    // the same, which is how the settings file carries over to the next start.
    MainWindow& start() {
        stopRuntime();
        RuntimeDevices devices;
        devices.osc = &osc;
        runtime = std::make_unique<DesktopRuntime>(clock, folder, "", devices);
        return startWindowOver(*runtime);
    }
    QAction& oscItem() {
        for (QAction* action : window->configurationMenu()->actions())
            if (ItemText(*action) == QString::fromUtf8("OSC…"))
                return *action;
        // As a reference has to be returned, a missing item ends the test program after the
        // failure is recorded.
        ADD_FAILURE() << "no OSC… item";
        std::abort();
    }
    // The receiving thread's message, then the window thread's turn.
    void receive(const std::string& address, const std::string& types,
                 std::vector<OscArgument> arguments = {}) {
        // deliver() returns false when nothing listens, which fails here instead of losing the
        // message silently. The two calls after it let the window act on the message before the
        // caller checks anything.
        ASSERT_TRUE(osc.deliver(address, types, arguments)) << "not listening";
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }

    // Outlives each stop and start within a test, so values from the earlier run stay in it until
    // a test resets them.
    FakeOscEndpoint osc;
};

TEST_F(RemoteControlWindow, TheOscItemAppliesAtOnceAndTheNextStartKeepsIt) {
    start();
    EXPECT_EQ(osc.listeningPort(), 0) << "off by default";
    bool refused = false;
    ASSERT_TRUE(WithModal<OscSettingsDialog>(
        [&] { oscItem().trigger(); },
        [&](OscSettingsDialog& d) {
            EXPECT_FALSE(d.portBox().isEnabled()) << "nothing to set while off";
            d.enableBox().setChecked(true);
            d.portBox().setValue(9100);
            d.outputEdit().setText(QStringLiteral("no port here"));
            d.accept();
            // Noted while the dialog is still up: a refused accept() leaves it visible, and the
            // second accept(), with a valid receiver, closes it.
            refused = d.isVisible();
            EXPECT_TRUE(d.problemLabel().text().contains(QStringLiteral("'no port here'")))
                << d.problemLabel().text().toStdString();
            d.outputEdit().setText(QStringLiteral("127.0.0.1:9200"));
            d.accept();
        }));
    EXPECT_TRUE(refused) << "a receiver that is not HOST:PORT keeps the dialog open";
    EXPECT_EQ(osc.listeningPort(), 9100);
    // 0x7F000001 is the loopback address, written as one 32-bit number with the first byte
    // highest.
    EXPECT_EQ(osc.address, 0x7F000001u) << "this computer only unless another is chosen";
    ASSERT_TRUE(osc.receiver);
    EXPECT_EQ(osc.receiver->port, 9200);

    stopRuntime();
    EXPECT_EQ(osc.listeningPort(), 0) << "the program's end ends the receiving";
    // Read from disk by a separate object after the program has ended, so only what was really
    // saved can pass.
    SettingsFile settings;
    settings.load(SettingsFile::PathIn(folder));
    EXPECT_EQ(settings.integer(kSettingsSection, kOscPort), 9100);
    // Emptied so that the receiver found after the next start must come from that start and not
    // from the run before.
    osc.receiver.reset();
    start();
    EXPECT_EQ(osc.listeningPort(), 9100);
    ASSERT_TRUE(osc.receiver);
    EXPECT_EQ(osc.receiver->port, 9200);
}

TEST_F(RemoteControlWindow, AcceptFromNamesTheSendersAndIsKept) {
    start();
    bool refused = false;
    ASSERT_TRUE(WithModal<OscSettingsDialog>(
        [&] { oscItem().trigger(); },
        [&](OscSettingsDialog& d) {
            d.enableBox().setChecked(true);
            EXPECT_TRUE(d.acceptFromEdit().isEnabled());
            // One good entry and one bad one: the bad one is enough to refuse the whole list, and
            // the problem text names it.
            d.acceptFromEdit().setText(QStringLiteral("192.168.1.20, tablet"));
            d.accept();
            refused = d.isVisible();
            EXPECT_TRUE(d.problemLabel().text().contains(QStringLiteral("'tablet'")))
                << d.problemLabel().text().toStdString();
            d.acceptFromEdit().setText(QStringLiteral("192.168.1.20, 10.0.0.0/24"));
            d.accept();
        }));
    EXPECT_TRUE(refused) << "a sender that is no address keeps the dialog open";
    // Each byte is one part of the address: C0 A8 01 14 is 192, 168, 1 and 20, the single sender
    // in the list.
    EXPECT_TRUE(osc.allowed.allows(0xC0A80114));
    // Ends in 9 and is let in by the /24 range, which fixes the first three bytes and leaves the
    // last one free.
    EXPECT_TRUE(osc.allowed.allows(0x0A000009));
    // One above the single sender (15 hex is 21) and outside the range, so it has to be turned
    // away.
    EXPECT_FALSE(osc.allowed.allows(0xC0A80115));

    stopRuntime();
    SettingsFile settings;
    settings.load(SettingsFile::PathIn(folder));
    EXPECT_EQ(settings.text(kSettingsSection, kOscAcceptFrom), "192.168.1.20, 10.0.0.0/24");
    // Back to a default filter, so that the old senders cannot satisfy the check after the
    // restart.
    osc.allowed = SenderFilter{};
    start();
    EXPECT_TRUE(osc.allowed.allows(0xC0A80114)) << "the next start takes the same senders";
}

// Pixels of a label's picture in a clear red (anti-aliased black or grey text has none).
int redPixels(QWidget& label) {
    // Draws the widget into a picture, so the colour really painted is tested and not a style
    // setting.
    const QImage picture = label.grab().toImage();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The comparison adds 1 or 0. A pixel of 200, 0, 0 counts; a grey of 128, 128, 128
            // does not, since 128 is not above 128 + 60.
            red += c.red() > c.green() + 60 && c.red() > c.blue() + 40;
        }
    return red;
}

TEST_F(RemoteControlWindow, TheOscDialogShowsItsProblemsInTheRedOfTheNetworkOutputDialog) {
    // Opened with show(), so it does not block and stays up for the picture saved at the end.
    // Pressing OK on the default configuration brings up its error.
    NetworkOutputDialog network(NetworkOutputConfig{}, 100, {});
    network.show();
    network.okButton().click();
    ASSERT_TRUE(network.errorLabel().isVisible());
    const int networkRed = redPixels(network.errorLabel());
    // Also proves that redPixels() can find this red at all; without it, a count of 0 further down
    // would mean little.
    EXPECT_GT(networkRed, 0);

    start();
    ASSERT_TRUE(WithModal<OscSettingsDialog>([&] { oscItem().trigger(); },
                                             [&](OscSettingsDialog& d) {
                                                 d.enableBox().setChecked(true);
                                                 d.portBox().setValue(9100);
                                                 // Has the form HOST:PORT, so the dialog accepts it.
                                                 // Names under .invalid are reserved never to
                                                 // resolve, so such a fault can only show up later,
                                                 // when sending.
                                                 d.outputEdit().setText(
                                                     QStringLiteral("beats.invalid:9200"));
                                                 d.accept();
                                             }));
    osc.problem = "no such host";  // as the sending thread finds it
    // The dialog is opened anew because the problem came up after the first one had closed.
    ASSERT_TRUE(WithModal<OscSettingsDialog>(
        [&] { oscItem().trigger(); },
        [&](OscSettingsDialog& d) {
            EXPECT_EQ(d.statusLabel().text(), QStringLiteral("Receiving on port 9100."));
            EXPECT_EQ(redPixels(d.statusLabel()), 0) << "the state itself is no error";
            EXPECT_EQ(d.problemLabel().text(),
                      QStringLiteral("The beats cannot be sent: no such host."));
            EXPECT_GT(redPixels(d.problemLabel()), 0) << "a send problem shown in black";
            d.enableBox().setChecked(true);
            d.acceptFromEdit().setText(QStringLiteral("tablet"));
            d.accept();
            // The refused sender has to leave the dialog open, or the label measured below would
            // no longer be on screen.
            ASSERT_TRUE(d.isVisible());
            EXPECT_GT(redPixels(d.problemLabel()), 0) << "a refusal shown in black";
            // Gives the layout a chance to make room for the new text before its height is
            // measured.
            QApplication::processEvents();
            // heightForWidth() is the height the wrapped text needs at the label's present width;
            // a smaller label would hide its last lines.
            EXPECT_GE(d.problemLabel().height(),
                      d.problemLabel().heightForWidth(d.problemLabel().width()))
                << "the reason is cut off";
            // Pictures for a person to look at, written below the working directory. No check
            // depends on them.
            QDir().mkpath(QStringLiteral("screenshots"));
            d.grab().toImage().save(QStringLiteral("screenshots/osc_problem.png"));
            network.grab().toImage().save(QStringLiteral("screenshots/network_output_error.png"));
        }));
}

TEST_F(RemoteControlWindow, APortTakenAtStartUpIsANotice) {
    SettingsFile settings;
    // Saved before start(), because this test is about what the program does with the settings it
    // finds at start-up.
    StoreOscSettings(settings, OscSettings{true, 9100, "", "", ""});
    ASSERT_TRUE(settings.save(SettingsFile::PathIn(folder)));
    // Makes the endpoint refuse to listen, with this text as the reason that the notice has to
    // repeat.
    osc.listenError = "Address already in use";
    start();
    // The message text first, then its title, as the window's queue holds them.
    const std::pair<std::string, std::string> notice{
        "OSC cannot receive on port 9100: Address already in use", "OSC"};
    EXPECT_NE(std::find(window->queuedMessages().begin(), window->queuedMessages().end(), notice),
              window->queuedMessages().end());
    EXPECT_TRUE(messages.shown.empty()) << "no box at start-up";
}

TEST_F(RemoteControlWindow, CommandsMoveTheWindowsOwnButtons) {
    SettingsFile settings;
    StoreOscSettings(settings, OscSettings{true, 9100, "", "", ""});
    ASSERT_TRUE(settings.save(SettingsFile::PathIn(folder)));
    MainWindow& w = start();
    // Gives the list its single row: row 0 in the window, symptom 1 in a remote's address.
    add(kSubmaster);
    DjButtonSet& buttons = w.liveShow().records().djButtons;
    buttons[0].content = kDjScene;
    buttons[0].fileName = "a.sc";
    // The records were edited directly, so the change has to be published before a command uses
    // the button.
    w.liveShow().publishDjButtons();

    receive("/tarvolin/run", "");
    EXPECT_TRUE(w.engineStarted());
    EXPECT_EQ(w.runButton().text(), QStringLiteral("Stop"));
    // A click on the same button would now stop the show; the command names the state wanted, so
    // repeating it changes nothing.
    receive("/tarvolin/run", "");
    EXPECT_EQ(w.runButton().text(), QStringLiteral("Stop")) << "already running";
    receive("/tarvolin/stop", "");
    EXPECT_EQ(w.runButton().text(), QStringLiteral("Run"));
    // Stop pauses the engine, and the run command that follows clears the pause again.
    EXPECT_TRUE(w.engineState().paused.load());
    receive("/tarvolin/run", "f", {{'f', 1.0}});
    EXPECT_FALSE(w.engineState().paused.load());

    receive("/tarvolin/blackout", "i", {{'i', 1}});
    // The button's text names what the next click would do, so "DMX ON" means that the blackout is
    // active. "Run DMX" further down likewise means that the output is held.
    EXPECT_EQ(w.blackoutButton().text(), QStringLiteral("DMX ON"));
    EXPECT_EQ(w.engineState().blackoutState.load(), kBlackoutOn);
    receive("/tarvolin/blackout", "i", {{'i', 1}});
    EXPECT_EQ(w.blackoutButton().text(), QStringLiteral("DMX ON")) << "a switch, not a toggle";
    receive("/tarvolin/hold", "T", {{'T', 1}});
    EXPECT_EQ(w.fixedDmxButton().text(), QStringLiteral("Run DMX"));
    receive("/tarvolin/hold", "F", {{'F', 0}});
    EXPECT_EQ(w.fixedDmxButton().text(), QStringLiteral("Fixed DMX"));

    receive("/tarvolin/dj/1", "i", {{'i', 1}});
    EXPECT_TRUE(w.liveShow().djButtonOn(0));
    // Without an argument the command flips the DJ button, here from on to off; with one it sets
    // the state.
    receive("/tarvolin/dj/1", "");
    EXPECT_FALSE(w.liveShow().djButtonOn(0));

    receive("/tarvolin/symptom/1/mute", "i", {{'i', 1}});
    // A ring marks a muted row and a cross a forced one.
    EXPECT_TRUE(w.listModel().buttonState(0).ringed);
    receive("/tarvolin/symptom/1/force", "i", {{'i', 1}});
    EXPECT_TRUE(w.listModel().buttonState(0).crossed);
    receive("/tarvolin/symptom/1/mute", "i", {{'i', 0}});
    EXPECT_TRUE(w.listModel().buttonState(0).crossed) << "mute 0 leaves a forced row alone";
    // One past the end of the list: nothing moves and the message is counted as ignored. The count
    // of exactly 1 also shows that none of the commands before it was ignored.
    receive("/tarvolin/symptom/2/force", "i", {{'i', 1}});
    EXPECT_EQ(w.liveShow().remoteInput().ignored(), 1u) << "the list has one row";

    // The window does not exist until it is needed. The first tap creates it and ticks its "use
    // manual" box, so a remote needs no one at the computer.
    ASSERT_EQ(w.manualBpmWindow(), nullptr);
    receive("/tarvolin/tap", "");
    ASSERT_NE(w.manualBpmWindow(), nullptr);
    EXPECT_TRUE(w.manualBpmWindow()->useManualBox().isChecked());
    EXPECT_TRUE(w.manualTempoInUse());
    receive("/tarvolin/bpm", "f", {{'f', 128.0}});
    EXPECT_EQ(w.manualBpmWindow()->bpmEdit().text(), QStringLiteral("128.0"));
    EXPECT_EQ(w.liveShow().shared().tempo.manual.manualBpm(), 128.0);
    // A tempo of 0 is the remote's way to switch the manual tempo off.
    receive("/tarvolin/bpm", "i", {{'i', 0}});
    EXPECT_FALSE(w.manualTempoInUse()) << "back to the detection";
}

}  // namespace
}  // namespace tarvolin::testing
