// The Network Output window driven through the main window's Configuration menu over the desktop
// runtime, on a manual clock: an Art-Net output added there is sent to from the show's next
// cycle (the exact datagram, read on a loopback socket) and kept in the settings file, one
// switched off or removed is sent to no more; a host name the name service does not find is listed
// with the reason while the cycle goes on sending to the others; a discovered node becomes the
// receiver.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/held_names.h"
#include "dmx/live_network_outputs.h"
#include "dmx/network_settings.h"
#include "dmx/support/artnet_test_responder.h"
#include "dmx/windows/network_output_dialog.h"
#include "dmx/windows/network_output_window.h"
#include "engine/processing_tick.h"
#include "persistence/config_file.h"
#include "persistence/settings_file.h"
#include "platform/fakes/fake_ola_daemon.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "platform/udp_socket.h"
#include "ui/desktop_runtime.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/modal_dialogs.h"
#include "ui/support/runtime_fixture.h"

namespace tarvolin::testing {
namespace {

using namespace std::chrono_literals;

class NetworkOutputWindowTest : public RuntimeFixture {
protected:
    void SetUp() override {
        // The desktop set-up is called by name and the runtime is started last, once the devices
        // it is given are filled in.
        DesktopFixture::SetUp();
        // Port 0 lets the system pick a free port, so the target text can be built only after the
        // socket is open.
        ASSERT_EQ(receiver.open(0, false), "");
        receiverTarget = "127.0.0.1:" + std::to_string(receiver.localPort());
        RuntimeDevices devices;
        // The lambda reaches into this fixture and is called from other threads, so no lookup may
        // still be running once the fixture's members are gone.
        devices.resolve = [this](const std::string& host, std::uint32_t& address) {
            return names.resolve(host, address);
        };
        devices.ola = olad.connector();
        startRuntime(std::move(devices));
    }
    void TearDown() override {
        // Held lookups are let go first: a test that ends while one is waiting would otherwise
        // take the runtime down with that thread still blocked.
        names.release();
        RuntimeFixture::TearDown();
    }

    // Finds the menu item by its command number and checks the caption afterwards, so a changed
    // caption is reported as such and the window still opens. The window returned belongs to the
    // main window, not to the test.
    NetworkOutputWindow& openWindow() {
        for (QAction* action : window->configurationMenu()->actions()) {
            if (action->data().toInt() == 32890) {
                EXPECT_EQ(ItemText(*action), QString::fromUtf8("Network Output\u2026"));
                action->trigger();
            }
        }
        EXPECT_NE(window->networkOutputWindow(), nullptr);
        EXPECT_TRUE(window->networkOutputWindow()->isVisible());
        return *window->networkOutputWindow();
    }
    // "Add..." with the given receiver, universe and channels, then OK.
    void addOutput(NetworkOutputWindow& w, const std::string& target, const std::string& universe,
                   int first, int count) {
        // The first lambda opens the modal dialog and the second answers it while it is open.
        // GoogleTest's ASSERT macros need a function that returns void, which is why this helper
        // has no result while the waiting helpers return a bool.
        ASSERT_TRUE(WithModal<NetworkOutputDialog>(
            [&] { w.addButton().click(); },
            [&](NetworkOutputDialog& d) {
                EXPECT_EQ(d.windowTitle(), "Add Network Output");
                d.targetEdit().setText(QString::fromStdString(target));
                d.universeEdit().setText(QString::fromStdString(universe));
                d.firstChannelBox().setValue(first);
                d.channelCountBox().setValue(count);
                d.okButton().click();
            }));
    }
    // Serves the window thread until the worker has handed the window's last change to the cycle.
    bool handedOver(std::uint64_t count) {
        // The count runs over the whole test: each addition, switch and removal adds one, so
        // callers pass the running total, not the number of changes since the last wait. A worker
        // that is already further on passes too.
        LiveNetworkOutputs& live = window->liveShow().liveNetworkOutputs();
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (live.handedOver() < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // The window thread has to go on serving events while it waits; a plain sleep would
            // hold up whatever is queued for it.
            QApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // One cycle with every channel at its number's low byte.
    void cycle() {
        // Channel 10 carries 10 and channel 255 carries 255; from there the byte wraps, so channel
        // 256 carries 0 and channel 257 carries 1.
        for (int i = 0; i < kDmxChannels; ++i)
            window->engineState().workUniverse[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(i + 1);
        CycleEnvironment env = window->liveShow().environment();
        // Time moves for the show only through this step; without it successive cycles would all
        // fall at the same moment.
        clock.advanceMs(30);
        ProcessingTick(window->engineState(), env);
        QApplication::processEvents();
    }
    // The cycle sends before ProcessingTick returns: a datagram it sent is already waiting.
    std::vector<std::uint8_t> received(std::chrono::milliseconds wait = 2s) {
        // A full Art-Net frame is 18 bytes of header and 512 channels, 530 in all, so the buffer
        // holds the largest one.
        std::uint8_t buffer[600];
        UdpEndpoint from;
        const long got = receiver.receive(buffer, sizeof buffer, from, wait);
        // Nothing received within the wait and a failed receive both give an empty vector, which
        // the tests read as "not sent".
        return got > 0 ? std::vector<std::uint8_t>(buffer, buffer + got)
                       : std::vector<std::uint8_t>{};
    }
    QString statusText(NetworkOutputWindow& w, int row) {
        // The status is brought up to date here, so the text read does not depend on when the
        // window would next do it. A cell without an item reads as an empty string.
        w.refreshStatus();
        QTableWidgetItem* item = w.table().item(row, NetworkOutputWindow::Status);
        return item ? item->text() : QString();
    }
    // Serves the window thread until the status of `row` reads `text`.
    bool statusBecomes(NetworkOutputWindow& w, int row, const QString& text) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (statusText(w, row) != text) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QApplication::processEvents();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    UdpSocket receiver;
    std::string receiverTarget;
    HeldNames names;
    FakeOlaDaemon olad;
};

// The hand-over count in this test runs: added 1, switched off 2, switched on 3, deleted 4, added
// again 5, removed 6.
TEST_F(NetworkOutputWindowTest, AnAddedArtNetOutputIsSentToFromTheNextCycleUntilRemoved) {
    NetworkOutputWindow& w = openWindow();
    EXPECT_EQ(w.table().rowCount(), 0);
    addOutput(w, receiverTarget, "0.1.2", 10, 3);
    ASSERT_EQ(w.table().rowCount(), 1);
    EXPECT_EQ(w.table().item(0, NetworkOutputWindow::Protocol)->text(), "Art-Net");
    EXPECT_EQ(w.table().item(0, NetworkOutputWindow::Receiver)->text().toStdString(),
              receiverTarget);
    EXPECT_EQ(w.table().item(0, NetworkOutputWindow::Universe)->text(), "0.1.2");
    EXPECT_EQ(w.table().item(0, NetworkOutputWindow::Channels)->text(), "10-12");
    ASSERT_TRUE(handedOver(1));

    cycle();
    // The port-address 0.1.2 is 0 * 256 + 1 * 16 + 2 = 18 = 0x12 and goes out low byte first,
    // while the length goes high byte first. Three channels are an odd count, so a zero follows
    // them and the length says 4.
    const std::vector<std::uint8_t> expected = {
        'A', 'r', 't',  '-',  'N', 'e', 't', 0, 0x00, 0x50, 0, 14,  // ID, OpDmx, version 14
        1,   0,   0x12, 0x00, 0,   4,  // sequence, physical, port-address 0.1.2, length 4
        10,  11,  12,   0};            // channels 10..12, padded to an even length
    EXPECT_EQ(received(), expected);
    // The first datagram has been taken off the socket, so whatever arrives now would be a second
    // one. The wait can be short because sending is over when cycle() returns.
    EXPECT_TRUE(received(20ms).empty()) << "one datagram a cycle";
    EXPECT_TRUE(statusBecomes(w, 0, "Sending to 127.0.0.1"));

    // Kept in the settings file as tarvolin-cli reads it.
    SettingsFile settings;
    // Read back from the disk through a separate SettingsFile, so this passes only if the window
    // has already written the change, without waiting for the program to exit.
    settings.load(SettingsFile::PathIn(folder));
    bool generated = false;
    std::vector<std::string> problems;
    NetworkSettings kept = LoadNetworkSettings(settings, generated, problems);
    ASSERT_EQ(kept.outputs.size(), 1u);
    // The settings line gives the universe as one number, 18 for 0.1.2, and the channels as first
    // and count: "10 3" is what the table shows as 10-12.
    EXPECT_EQ(FormatNetworkOutput(kept.outputs[0]), "artnet " + receiverTarget + "/18 10 3");

    // Switched off it stays listed and kept, and is sent to no more until switched on.
    w.table().item(0, NetworkOutputWindow::Enabled)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(handedOver(2));
    cycle();
    EXPECT_TRUE(received(20ms).empty()) << "switched off";
    EXPECT_TRUE(statusBecomes(w, 0, "Off"));
    settings.load(SettingsFile::PathIn(folder));
    EXPECT_EQ(FormatNetworkOutput(LoadNetworkSettings(settings, generated, problems).outputs[0]),
              "artnet " + receiverTarget + "/18 10 3 off");
    w.table().item(0, NetworkOutputWindow::Enabled)->setCheckState(Qt::Checked);
    ASSERT_TRUE(handedOver(3));
    cycle();
    // The same bytes as the first time, sequence number 1 included: an output that is switched on
    // again starts its count anew.
    EXPECT_EQ(received(), expected) << "on again";

    // Enter on the list edits the chosen output, Delete removes it, as Remove does.
    w.table().selectRow(0);
    w.table().setFocus();
    ASSERT_TRUE(WithModal<NetworkOutputDialog>([&] { QTest::keyClick(&w.table(), Qt::Key_Return); },
                                               [&](NetworkOutputDialog& d) {
                                                   EXPECT_EQ(d.windowTitle(),
                                                             "Edit Network Output");
                                                   EXPECT_EQ(d.universeEdit().text(), "0.1.2");
                                                   // Rejecting the dialog changes nothing and so adds
                                                   // no hand-over; the deletion that follows is the
                                                   // fourth change.
                                                   d.reject();
                                               }));
    QTest::keyClick(&w.table(), Qt::Key_Delete);
    EXPECT_EQ(w.table().rowCount(), 0);
    ASSERT_TRUE(handedOver(4));
    cycle();
    EXPECT_TRUE(received(20ms).empty()) << "removed";

    addOutput(w, receiverTarget, "0.1.2", 10, 3);
    w.table().selectRow(0);
    w.removeButton().click();
    EXPECT_EQ(w.table().rowCount(), 0);
    // Waits for 6, not 5: the fifth hand-over is the renewed addition, and a cycle run after that
    // one alone would still send.
    ASSERT_TRUE(handedOver(6));
    cycle();
    EXPECT_TRUE(received(20ms).empty()) << "removed";
}

// Row 0 needs a lookup and row 1 is a plain address. The lookup is held during five cycles, which
// shows that an unanswered name delays neither the cycle nor the other output.
TEST_F(NetworkOutputWindowTest, ANameNotFoundIsListedWhileTheCycleSendsToTheOthers) {
    NetworkOutputWindow& w = openWindow();
    addOutput(w, "stage-node.invalid", "1", 1, 512);
    addOutput(w, receiverTarget, "2", 1, 2);
    ASSERT_TRUE(handedOver(2));
    EXPECT_TRUE(statusBecomes(w, 0, "Looking up 'stage-node.invalid'..."));
    // The name service holds its answer: every cycle still sends to the address at once.
    for (std::uint8_t n = 1; n <= 5; ++n) {
        cycle();
        const std::vector<std::uint8_t> sent = received();
        // 18 bytes of header and two channels make 20. The size check is fatal because the lines
        // after it index into the datagram: byte 12 is the sequence number, bytes 18 and 19 are
        // channels 1 and 2.
        ASSERT_EQ(sent.size(), 20u) << "cycle " << int(n);
        EXPECT_EQ(sent[12], n) << "sequence";
        EXPECT_EQ(sent[18], 1);
        EXPECT_EQ(sent[19], 2);
    }
    // Only now does the lookup get its answer, so the status can move on from "Looking up" to the
    // reason for the failure.
    names.release();
    EXPECT_TRUE(statusBecomes(
        w, 0,
        "cannot find the address of 'stage-node.invalid': Name or service not known; trying "
        "again"));
    EXPECT_EQ(w.table().item(0, NetworkOutputWindow::Status)->foreground().color(),
              QColor(0xb0, 0x00, 0x20));
    // The lookups run on other threads and are repeated, so the list may still grow while it is
    // read. The lock is taken only after the last wait, since holding it during that wait could
    // block the lookup being waited for.
    std::lock_guard lock(names.mutex);
    // An empty list would let the loop below pass without having checked anything.
    ASSERT_FALSE(names.askedOn.empty());
    for (std::thread::id id : names.askedOn)
        EXPECT_NE(id, std::this_thread::get_id()) << "looked up on the window's or cycle's thread";
}

TEST_F(NetworkOutputWindowTest, TheWindowFitsTheScreenAtALargeFont) {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSizeF(before.pointSizeF() * 2);
    // The font is set before the window is opened so that the window is laid out with it. It holds
    // for the whole process, which is why the test puts the former one back at its end.
    QApplication::setFont(large);
    NetworkOutputWindow& w = openWindow();
    const QRect room = w.screen()->availableGeometry();
    EXPECT_LE(w.minimumSizeHint().width(), room.width());
    EXPECT_LE(w.frameGeometry().width(), room.width());
    for (QPushButton* button : w.findChildren<QPushButton*>()) {
        if (WithoutMnemonic(button->text()) == "Close") {
            // The button's own coordinates start at 0, 0, so its corner is mapped to the screen
            // before it is compared with the available area.
            const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(room.contains(shown)) << "its Close button on the screen";
        }
    }
    QApplication::setFont(before);
}

// A 1600 x 900 screen at twice the scale has 800 x 450 of room at the usual font.
TEST_F(NetworkOutputWindowTest, TheOutputDialogFitsAScreenAtTwiceTheScale) {
    NetworkOutputWindow& w = openWindow();
    // Halving the room at the usual scale gives the same proportion as doubling the scale on the
    // real screen.
    const QSize room = w.screen()->availableGeometry().size() / 2;
    NetworkOutputDialog dialog(NetworkOutputConfig{}, 100, {}, &w);
    // Shown with show() instead of exec(), the dialog does not block the test. The events are
    // served before measuring, so that the layout and the window frame count in the geometry.
    dialog.show();
    QApplication::processEvents();
    EXPECT_LE(dialog.frameGeometry().height(), room.height()) << "OK and Cancel on the screen";
    EXPECT_LE(dialog.frameGeometry().width(), room.width());
}

TEST_F(NetworkOutputWindowTest, ADiscoveredNodeBecomesTheReceiver) {
    test::ReplyFields fields;
    fields.ip = {127, 0, 0, 1};
    fields.shortName = "Truss";
    // These two output ports are listed below as 0.0.3 and 0.0.4; the first of them is the one the
    // dialog takes over.
    fields.swOut = {3, 4, 0, 0};
    test::TestResponder node({test::BuildTestPollReply(fields)});
    NetworkOutputWindow& w = openWindow();
    // The hook has to be in place before "Add..." is clicked, because it is given the dialog the
    // window makes for that click. It sets the listening time to 400 ms, well within the five
    // seconds the test waits for a node.
    w.prepareDialog = [](NetworkOutputDialog& d) { d.setDiscoveryListen(0, 400ms); };
    const std::string nodeTarget = "127.0.0.1:" + std::to_string(node.port);
    ASSERT_TRUE(WithModal<NetworkOutputDialog>(
        [&] { w.addButton().click(); },
        [&](NetworkOutputDialog& d) {
            d.targetEdit().setText(QString::fromStdString(nodeTarget));
            d.discoverButton().click();
            const auto end = std::chrono::steady_clock::now() + 5s;
            // Ends with the first node listed or after five seconds; the fatal check after it
            // tells the two apart before item 0 is used.
            while (d.nodeList().count() == 0 && std::chrono::steady_clock::now() < end) {
                QApplication::processEvents();
                std::this_thread::sleep_for(2ms);
            }
            ASSERT_EQ(d.nodeList().count(), 1);
            EXPECT_EQ(d.nodeList().item(0)->text().toStdString(),
                      "127.0.0.1 'Truss' (Stage left node, 4 "
                      "ports): out 0.0.3, out 0.0.4, in 0.0.0");
            // Choosing the node fills in the universe of its first output port, 0.0.3, without
            // anything being typed.
            d.nodeList().setCurrentRow(0);
            EXPECT_EQ(d.universeEdit().text(), "0.0.3");
            d.okButton().click();
        }));
    ASSERT_EQ(w.table().rowCount(), 1);
    // The node's row names the address alone, yet the receiver keeps the port that was typed with
    // it.
    EXPECT_EQ(w.table().item(0, NetworkOutputWindow::Receiver)->text().toStdString(), nodeTarget);
    EXPECT_EQ(w.table().item(0, NetworkOutputWindow::Universe)->text(), "0.0.3");
    const std::vector<std::uint8_t>& poll = node.receivedPoll();
    ASSERT_GE(poll.size(), 10u);
    // An Art-Net operation code follows the 8-byte ID low byte first, so ArtPoll, 0x2000, has its
    // 0x20 in byte 9.
    EXPECT_EQ(poll[9], 0x20) << "ArtPoll";
}

// An OLA universe chosen in the window: while olad is not running the window says so, and once
// it runs the universe gets the show's frames.
TEST_F(NetworkOutputWindowTest, AnOlaUniverseIsListedUntilOladRunsThenSentTo) {
    // The daemon is stopped before the output is added, so the first attempt to reach it fails and
    // the reason shows up in the status.
    olad.stop();
    NetworkOutputWindow& w = openWindow();
    ASSERT_TRUE(WithModal<NetworkOutputDialog>([&] { w.addButton().click(); },
                                               [&](NetworkOutputDialog& d) {
                                                   d.protocolBox().setCurrentIndex(2);
                                                   EXPECT_EQ(d.protocolBox().currentText(), "OLA");
                                                   // OLA output goes to the daemon on this machine, so
                                                   // there is no receiver to type.
                                                   EXPECT_FALSE(d.targetEdit().isEnabled());
                                                   d.universeEdit().setText(QStringLiteral("5"));
                                                   d.channelCountBox().setValue(4);
                                                   d.okButton().click();
                                               }));
    ASSERT_TRUE(handedOver(1));
    EXPECT_EQ(w.table().item(0, NetworkOutputWindow::Protocol)->text(), "OLA");
    EXPECT_EQ(w.table().item(0, NetworkOutputWindow::Receiver)->text(), "the local olad");
    EXPECT_TRUE(
        statusBecomes(w, 0, "OLA is not running (the test's daemon is stopped); trying again"));

    olad.start();
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The connection is taken up again in its own time, so the number of cycles needed is not
    // fixed: cycles are run until a frame arrives or five seconds have passed.
    while (olad.frames().empty() && std::chrono::steady_clock::now() < end) {
        cycle();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(olad.frames().empty());
    EXPECT_EQ(olad.frames()[0].universe, 5u);
    // The frame has just the four chosen channels, neither padded to an even length nor filled up
    // to 512.
    EXPECT_EQ(olad.frames()[0].channels, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(statusBecomes(w, 0, "Sending to olad universe 5"));
}

// What the dialog's fields make of an output, or why they are refused, as a settings line.
TEST_F(NetworkOutputWindowTest, TheDialogReadsEachProtocolsFieldsOrSaysWhatIsWrong) {
    struct Case {
        int protocol;  // index in the protocol box: Art-Net, sACN, OLA
        const char* target;
        bool multicast;
        const char* universe;
        int first, count;
        const char* result;  // the settings line, or the start of the refusal
        char faulty;         // the field to mend: 't'arget, 'u'niverse, channel 'c'ount
    };
    // The refused entries sit at the limits: each of the last two parts of an Art-Net universe
    // ends at 15 and the whole number at 32767, sACN runs from 1 to 63999, and 100 channels from
    // 500 end at 500 + 100 - 1 = 599, past 512.
    const Case cases[] = {
        {0, "10.0.0.5", false, "0.1.2", 1, 512, "artnet 10.0.0.5:18 1 512", 0},
        {0, "node.local:6455", false, "300", 10, 3, "artnet node.local:6455/300 10 3", 0},
        {0, "10.0.0.5", false, "0.0.16", 1, 512, "the Art-Net universe must be", 'u'},
        {0, "10.0.0.5", false, "32768", 1, 512, "the Art-Net universe must be", 'u'},
        {0, "", false, "1", 1, 512, "Type the receiver's address or host name.", 't'},
        {0, "10.0.0.5", false, "1", 500, 100, "Channels 500 to 599 do not fit", 'c'},
        {1, "", true, "7", 1, 512, "sacn multicast:7 1 512 priority=100", 0},
        {1, "10.0.0.9", false, "63999", 1, 512, "sacn 10.0.0.9:63999 1 512 priority=100", 0},
        {1, "10.0.0.9", false, "0", 1, 512, "the sACN universe must be 1..63999", 'u'},
        {2, "", false, "5", 1, 16, "ola 5 1 16", 0},
    };
    for (const Case& c : cases) {
        NetworkOutputDialog d(NetworkOutputConfig{}, 100, {});
        // The protocol comes first because changing it rewrites the universe field; set later, it
        // could alter the text under test.
        d.protocolBox().setCurrentIndex(c.protocol);
        d.targetEdit().setText(QString::fromUtf8(c.target));
        d.multicastBox().setChecked(c.multicast);
        d.universeEdit().setText(QString::fromUtf8(c.universe));
        d.firstChannelBox().setValue(c.first);
        d.channelCountBox().setValue(c.count);
        // An empty string means the fields were taken, and config() then holds the output they
        // describe; otherwise the string is the refusal shown to the user.
        const std::string error = d.readFields();
        const std::string got = error.empty() ? FormatNetworkOutput(d.config()) : error;
        // rfind with position 0 can match only at the very start, so this is a "starts with" test
        // and the table may give just the beginning of a refusal.
        EXPECT_EQ(got.rfind(c.result, 0), 0u) << c.universe << ": " << got;
        // OK takes the focus to the field at fault.
        d.show();
        d.okButton().click();
        // For a window, focusWidget() names the child that has or would get the focus, so the
        // check does not depend on the dialog being the active window.
        QWidget* const fields[] = {&d.targetEdit(), &d.universeEdit(), &d.channelCountBox()};
        QWidget* const faulty = c.faulty == 't'   ? fields[0]
                                : c.faulty == 'u' ? fields[1]
                                : c.faulty == 'c' ? fields[2]
                                                  : nullptr;
        if (faulty)
            EXPECT_EQ(d.focusWidget(), faulty) << got;
        else
            EXPECT_EQ(d.result(), QDialog::Accepted) << got;
    }
    // A universe typed for one protocol is rewritten for the next.
    NetworkOutputDialog d(NetworkOutputConfig{}, 100, {});
    // 0.0.3 is 0 * 256 + 0 * 16 + 3 = 3, so the number survives the way to sACN and back. An
    // Art-Net universe 0 has no sACN counterpart and is raised to 1, the lowest one there.
    d.universeEdit().setText(QStringLiteral("0.0.3"));
    d.protocolBox().setCurrentIndex(1);
    EXPECT_EQ(d.universeEdit().text(), "3");
    d.protocolBox().setCurrentIndex(0);
    EXPECT_EQ(d.universeEdit().text(), "0.0.3");
    d.universeEdit().setText(QStringLiteral("0"));
    d.protocolBox().setCurrentIndex(1);
    EXPECT_EQ(d.universeEdit().text(), "1") << "sACN has no universe 0";
}

}  // namespace
}  // namespace tarvolin::testing
