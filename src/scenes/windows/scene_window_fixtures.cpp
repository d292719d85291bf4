// The scene window's fixture mode: the faders drive the selected fixtures of the patch, fader i
// channel i of each, and show the channel names of the lowest selected one.
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "scenes/fixture_patch.h"
#include "scenes/windows/fixture_panel.h"
#include "scenes/windows/scene_window.h"

namespace tarvolin {

void SceneWindow::setPatch(FixtureRecords& fixtures, ToolTipTexts& channelNames) {
    fixtures_ = &fixtures;
    delete fixturePanel_;
    fixturePanel_ = new FixturePanel(fixtures, channelNames, axis_ ? *axis_ : ownAxis_);
    auto* strip =
        fixtureStrip_->layout() ? fixtureStrip_->layout() : new QVBoxLayout(fixtureStrip_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(fixturePanel_);
    // The window's keys work on the fixture buttons as everywhere else in it.
    fixturePanel_->installEventFilter(this);
    for (QWidget* child : fixturePanel_->findChildren<QWidget*>())
        child->installEventFilter(this);
    connect(fixturePanel_, &FixturePanel::patchChanged, this, &SceneWindow::fixturesChanged);
    connect(fixturePanel_, &FixturePanel::channelNamesChanged, this, [this] {
        updateFaderToolTips();
        emit channelNamesChanged();
    });
    connect(fixturePanel_, &FixturePanel::patchedFromLibrary, this,
            &SceneWindow::patchedFromLibrary);
    patchButton_->setEnabled(true);
    setChannelNames(&channelNames);
}

void SceneWindow::onPatch() {
    if (!fixtures_)
        return;
    if (fixtureMode_)
        leaveFixtureMode();
    else
        enterFixtureMode();
}

void SceneWindow::enterFixtureMode() {
    fixtureMode_ = true;
    patchButton_->setChecked(true);
    fixturePanel_->refreshCaptions();
    faderGroup_->setTitle(QStringLiteral("Faders for Fixtures"));
    if (!fixtureStrip_->isVisible()) {
        fixtureStrip_->setVisible(true);
        // The window grows by the strip, as far as the screen lets it, and moves up as far as
        // the growth would take its bottom off the screen.
        resize(width(),
               std::min(screenRoom().height(),
                        height() + fixtureStrip_->sizeHint().height() + layout()->spacing()));
        if (const QScreen* shownOn = screen()) {
            const QRect room = shownOn->availableGeometry();
            const QRect frame = frameGeometry();
            if (frame.bottom() > room.bottom())
                move(frame.left(),
                     std::max(room.top(), frame.top() - (frame.bottom() - room.bottom())));
        }
    }
    currentFixture_ = LowestSelectedFixture(*fixtures_);
    refreshFaders();
    updateFaderToolTips();
    updateFaderEnabling();
}

void SceneWindow::leaveFixtureMode() {
    const bool was = fixtureMode_;
    fixtureMode_ = false;
    patchButton_->setChecked(false);
    faderGroup_->setTitle(QStringLiteral("Direct DMX512 Faders"));
    if (fixtureStrip_->isVisible()) {
        const int strip = fixtureStrip_->height() + layout()->spacing();
        fixtureStrip_->setVisible(false);
        resize(width(), std::max(minimumSizeHint().height(), height() - strip));
    }
    if (was) {
        refreshFaders();
        updateFaderToolTips();
        updateFaderEnabling();
    }
}

void SceneWindow::patchReplaced() {
    if (!fixturePanel_)
        return;
    fixturePanel_->refreshCaptions();
    if (fixtureMode_)
        fixturesChanged();
}

void SceneWindow::applyFixtureValues() {
    if (fixtures_)
        ApplyFixtureValues(*fixtures_, fixtureValues_, scene_);
}

void SceneWindow::fixturesChanged() {
    // The faders' positions are what the newly selected fixtures take over.
    onRefreshRequest(1);
    const int lowest = LowestSelectedFixture(*fixtures_);
    if (lowest != currentFixture_) {
        currentFixture_ = lowest;
        updateFaderToolTips();
    }
    updateFaderEnabling();
}

void SceneWindow::updateFaderEnabling() {
    const int limit = fixtureMode_ && fixtures_ ? LargestSelectedChannelCount(*fixtures_) : 0;
    for (int i = 0; i < kFaders; ++i)
        faders_[static_cast<std::size_t>(i)]->setEnabled(!fixtureMode_ || 16 * block_ + i < limit);
}

void SceneWindow::updateFaderToolTips() {
    if (!channelNames_)
        return;
    int first = 1;
    if (fixtureMode_) {
        // Without a selected fixture the faders keep the names they show.
        if (!fixtures_ || currentFixture_ < 0)
            return;
        first = (*fixtures_)[static_cast<std::size_t>(currentFixture_)].firstAddress;
    }
    for (int i = 0; i < kFaders; ++i) {
        const int index = first - 1 + 16 * block_ + i;
        if (index < 0 || index >= kDmxChannels)
            continue;
        faders_[static_cast<std::size_t>(i)]->setToolTip(
            QString::fromStdString((*channelNames_)[static_cast<std::size_t>(index)]));
    }
}

}  // namespace tarvolin
