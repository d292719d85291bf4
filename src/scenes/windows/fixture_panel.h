// The scene window's strip of 16 fixture buttons, shown in fixture mode. A left click selects or
// unselects a fixture (or opens its setting while it has no address), a right click opens its
// setting. Window thread.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "persistence/tool_tips.h"
#include "scenes/fixture_definition.h"
#include "scenes/fixture_record.h"
#include "scenes/scene_data.h"

namespace tarvolin {

class FixtureButton final : public QPushButton {
    Q_OBJECT
public:
    FixtureButton(int index, QWidget* parent = nullptr);
    int index() const { return index_; }
    // Bold while the fixture is selected.
    void showFixture(const FixtureRecord& fixture);

signals:
    void leftClicked(int index);
    void rightClicked(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int index_;
};

class FixturePanel final : public QWidget {
    Q_OBJECT
public:
    // `fixtures` is the project's patch; a fixture from the library writes `channelNames` and
    // `axis`. All three outlive the panel.
    FixturePanel(FixtureRecords& fixtures, ToolTipTexts& channelNames, AxisChannelSets& axis,
                 QWidget* parent = nullptr);

    // Where "From library…" looks; the standard folders unless set.
    void setLibraryFolders(std::vector<std::string> folders) {
        libraryFolders_ = std::move(folders);
    }

    // Re-reads every caption and font from the records.
    void refreshCaptions();
    // The left click of fixture `index`: toggles its selection, or opens its setting while it
    // has no address.
    void toggle(int index);
    // Opens the Fixture Setting of fixture `index`.
    void openSetting(int index);

    FixtureButton& button(int index) { return *buttons_[static_cast<std::size_t>(index)]; }

signals:
    // A fixture was selected, unselected or set: the faders must follow.
    void patchChanged();
    // A fixture from the library renamed channels.
    void channelNamesChanged();
    // Fixture `index` was patched from the library's `mode` (after channelNamesChanged).
    void patchedFromLibrary(int index, const FixtureMode& mode);

private:
    FixtureRecords& fixtures_;
    ToolTipTexts& channelNames_;
    AxisChannelSets& axis_;
    std::vector<std::string> libraryFolders_;
    std::array<FixtureButton*, kFixtures> buttons_{};
};

}  // namespace tarvolin
