// Configuration -> "Ableton Link" of the desktop program over a fake session: the choice joins
// or leaves the session, is kept in the settings file for the next start, and the Info Bar shows
// the session while Link is on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include "engine/processing_tick.h"
#include "persistence/settings_file.h"
#include "platform/fakes/fake_link_session.h"
#include "ui/desktop_runtime.h"
#include "ui/info_bar.h"
#include "ui/main_window.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

class LinkMenuTest : public DesktopFixture {
protected:
    void TearDown() override {
        window.reset();
        runtime.reset();
        DesktopFixture::TearDown();
    }
    MainWindow& start() {
        window.reset();
        runtime.reset();
        RuntimeDevices devices;
        devices.link = &session;
        runtime = std::make_unique<DesktopRuntime>(clock, folder, "", devices);
        return startWindowOver(*runtime);
    }
    void cycles(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advanceMs(20);
            ProcessingTick(window->engineState(), window->liveShow().environment());
            QApplication::processEvents();
        }
    }
    QMenu* linkMenu() {
        for (QAction* top : window->menuBar()->actions()) {
            if (ItemText(*top) != QStringLiteral("Configuration"))
                continue;
            for (QAction* item : top->menu()->actions()) {
                if (ItemText(*item) == QStringLiteral("Ableton Link"))
                    return item->menu();
            }
        }
        return nullptr;
    }
    std::string kept() {
        SettingsFile settings;
        settings.load(SettingsFile::PathIn(folder));
        return settings.text(kSettingsSection, kAbletonLink).value_or("");
    }

    FakeLinkSession session;
    std::unique_ptr<DesktopRuntime> runtime;
};

TEST_F(LinkMenuTest, TheChoiceJoinsTheSessionIsKeptAndShowsInTheInfoBar) {
    MainWindow& w = start();
    QMenu* menu = linkMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(ItemText(*menu->actions()[0]), QStringLiteral("Off"));
    EXPECT_EQ(ItemText(*menu->actions()[1]), QStringLiteral("Follow"));
    EXPECT_EQ(ItemText(*menu->actions()[2]), QStringLiteral("Lead"));
    EXPECT_TRUE(w.linkAction(LinkMode::Off)->isChecked());
    EXPECT_FALSE(session.enabled());
    cycles(15);
    EXPECT_EQ(w.infoBar()->linkText(), QString());

    session.setPeers(1);
    session.setTimeline(128.0, 0);
    w.linkAction(LinkMode::Follow)->trigger();
    EXPECT_TRUE(session.enabled());
    EXPECT_TRUE(w.linkAction(LinkMode::Follow)->isChecked());
    EXPECT_FALSE(w.linkAction(LinkMode::Off)->isChecked());
    EXPECT_EQ(kept(), "follow");
    cycles(15);  // the timing texts and the Link line follow a few times a second
    EXPECT_EQ(w.infoBar()->linkText(), QStringLiteral("Link: 1 peers, 128.0"));
    // The line takes its room in the window (under tests/screenshots/ to look at).
    w.infoBar()->adjustSize();
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(
        w.infoBar()->grab().toImage().save(QStringLiteral("screenshots/info_bar_link.png")));

    // The next start joins the session as it was left.
    session.setEnabled(false);
    start();
    EXPECT_TRUE(window->linkAction(LinkMode::Follow)->isChecked());
    EXPECT_TRUE(session.enabled());

    window->linkAction(LinkMode::Lead)->trigger();
    EXPECT_TRUE(session.enabled());
    EXPECT_EQ(kept(), "lead");
    window->linkAction(LinkMode::Off)->trigger();
    EXPECT_FALSE(session.enabled());
    EXPECT_EQ(kept(), "off");
    cycles(15);
    EXPECT_EQ(window->infoBar()->linkText(), QString());
}

TEST_F(LinkMenuTest, AMachineWithoutLinkGreysTheMenu) {
    startWindow();
    QMenu* menu = linkMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_TRUE(window->linkAction(LinkMode::Off)->isChecked());
}

}  // namespace
}  // namespace tarvolin::testing
