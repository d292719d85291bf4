// "DMX512 Output": 64 bars of the channels sent, one page of the 512 at a time, with the channel
// numbers below them and the project's channel names as the bars' tips. It only displays; window
// thread only.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <string>

#include "persistence/tool_tips.h"
#include "scenes/scene_data.h"
#include "ui/placed_dialog.h"

class QPushButton;

namespace tarvolin {

class ChannelNumberStrip;
class LevelBarRow;

class DmxOutputWindow final : public PlacedDialog {
    Q_OBJECT
public:
    static constexpr int kBars = 64;
    static constexpr int kPages = kDmxChannels / kBars;

    // `settingsPath`: the settings file keeping "WindowPos_OutputDMX" ("" keeps none);
    // `tipTexts`: the channel names shown as tips (may be null: no tips).
    explicit DmxOutputWindow(std::string settingsPath, const ToolTipTexts* tipTexts = nullptr,
                             QWidget* parent = nullptr);

    // Shows the channels of the current page from `frame`; a channel at 1..3 shows as 4 so that
    // a channel that is on stays visible.
    void refreshOutputBars(const DmxUniverse& frame);
    // The names of the page's channels as the bars' tips (after opening, a page change and a
    // project load).
    void refreshOutputTips();
    void setTipTexts(const ToolTipTexts* tipTexts) { tipTexts_ = tipTexts; }

    // "<" and ">": one page down or up, within 0..7.
    void onPrevPage();
    void onNextPage();

    std::int32_t page() const { return page_; }
    // What bar i shows and its tip.
    int barValue(int i) const;
    QString barTip(int i) const;
    const LevelBarRow& bars() const { return *bars_; }
    const ChannelNumberStrip& numberStrip() const { return *numbers_; }
    QPushButton& prevButton() const { return *prev_; }
    QPushButton& nextButton() const { return *next_; }

private:
    void pageChanged();

    LevelBarRow* bars_ = nullptr;
    ChannelNumberStrip* numbers_ = nullptr;
    QPushButton* prev_ = nullptr;
    QPushButton* next_ = nullptr;
    const ToolTipTexts* tipTexts_;
    std::int32_t page_ = 0;
    // The last frame shown, so a new page shows its own channels before the next cycle.
    DmxUniverse lastFrame_{};
};

}  // namespace tarvolin
