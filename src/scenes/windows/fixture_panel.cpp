/*
 * Turns mouse clicks and keys on the fixture buttons into changes of the shared fixture records. A
 * button only reports its index by signal; the panel decides whether that selects the fixture or
 * opens the modal setting dialog, then redraws the button from its record and emits signals so
 * that others can follow. The records are held by reference, so after a change made elsewhere the
 * buttons show old captions until refreshCaptions() runs.
 */
#include "scenes/windows/fixture_panel.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>

#include "scenes/fixture_library.h"
#include "scenes/fixture_patch.h"
#include "scenes/windows/fixture_setting_dialog.h"

namespace tarvolin {

// --- One button ----------------------------------------------------------------------------------

FixtureButton::FixtureButton(int index, QWidget* parent) : QPushButton(parent), index_(index) {
    // Keeps Enter from pressing the focused fixture button when the panel sits inside a dialog.
    setAutoDefault(false);
    // Checked while selected; the clicks are handled here, not by QPushButton's own toggling.
    setCheckable(true);
    // Object names count from 1: index 0 is "fixture1".
    setObjectName(QStringLiteral("fixture%1").arg(index + 1));
}

void FixtureButton::showFixture(const FixtureRecord& fixture) {
    setText(QString::fromStdString(FixtureCaption(fixture)));
    QFont look = font();
    look.setBold(fixture.selected != 0);
    setFont(look);
    setChecked(fixture.selected != 0);
}

void FixtureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        emit rightClicked(index_);
        return;
    }
    if (event->button() == Qt::LeftButton)
        emit leftClicked(index_);
}

// The press did the work; the release must not toggle the button a second time.
void FixtureButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// Qt delivers the second press of a quick pair as a double click. Counting it as one more left
// click makes two fast clicks toggle twice, as two slow ones do.
void FixtureButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit leftClicked(index_);
}

// Space is taken before QPushButton sees it, so the button's own press and toggle never start and
// the record alone decides the checked state.
void FixtureButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        emit leftClicked(index_);
        return;
    }
    if (event->key() == Qt::Key_Menu) {
        emit rightClicked(index_);
        return;
    }
    QPushButton::keyPressEvent(event);
}

// --- The strip -----------------------------------------------------------------------------------

FixturePanel::FixturePanel(FixtureRecords& fixtures, ToolTipTexts& channelNames,
                           AxisChannelSets& axis, QWidget* parent)
    : QWidget(parent),
      fixtures_(fixtures),
      channelNames_(channelNames),
      axis_(axis),
      libraryFolders_(StandardFixtureFolders()) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Two rows: with 16 fixtures there are 8 columns, and index 9 lands in row 1, column 1.
    constexpr int kColumns = kFixtures / 2;
    for (int i = 0; i < kFixtures; ++i) {
        auto* button = new FixtureButton(i);
        button->setToolTip(QStringLiteral("Left click: select; right click: set up"));
        buttons_[static_cast<std::size_t>(i)] = button;
        grid->addWidget(button, i / kColumns, i % kColumns);
        connect(button, &FixtureButton::leftClicked, this, &FixturePanel::toggle);
        connect(button, &FixtureButton::rightClicked, this, &FixturePanel::openSetting);
    }
    refreshCaptions();
}

void FixturePanel::refreshCaptions() {
    for (int i = 0; i < kFixtures; ++i)
        buttons_[static_cast<std::size_t>(i)]->showFixture(fixtures_[static_cast<std::size_t>(i)]);
}

void FixturePanel::toggle(int index) {
    FixtureRecord& fixture = fixtures_[static_cast<std::size_t>(index)];
    if (fixture.firstAddress <= 0) {
        openSetting(index);
        return;
    }
    fixture.selected = fixture.selected ? 0 : 1;
    buttons_[static_cast<std::size_t>(index)]->showFixture(fixture);
    emit patchChanged();
}

void FixturePanel::openSetting(int index) {
    // Has to run before the dialog is built, which then starts from the record with the offered
    // values in it.
    OfferDefaultsFromPrevious(fixtures_, index);
    FixtureRecord& fixture = fixtures_[static_cast<std::size_t>(index)];
    FixtureSettingDialog dialog(fixture, &channelNames_, &axis_, libraryFolders_, this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Defaults offered before the dialog stay even when it was cancelled.
    buttons_[static_cast<std::size_t>(index)]->showFixture(fixture);
    if (!accepted)
        return;
    // The mode belongs to the dialog on this stack frame, so a receiver that needs it later must
    // copy it.
    if (dialog.channelNamesChanged()) {
        emit channelNamesChanged();
        if (dialog.libraryChoice())
            emit patchedFromLibrary(index, dialog.libraryChoice()->mode);
    }
    emit patchChanged();
}

}  // namespace tarvolin
