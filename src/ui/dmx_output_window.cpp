/*
 * Shows one page of 64 channels out of a sent frame as bars, with a number strip below. The
 * constructor lays everything out by hand from font and button measurements and then fixes the
 * window size. refreshOutputBars keeps a copy of the frame, and the page buttons end in
 * pageChanged, which redraws strip, tips and bars from that copy.
 */
#include "ui/dmx_output_window.h"

#include <QFontMetrics>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "persistence/settings_file.h"
#include "ui/channel_number_strip.h"
#include "ui/level_bar.h"

namespace tarvolin {

namespace {
constexpr int kMargin = 8;
constexpr int kBarTop = 8;
constexpr int kBarHeight = 160;
}  // namespace

DmxOutputWindow::DmxOutputWindow(std::string settingsPath, const ToolTipTexts* tipTexts,
                                 QWidget* parent)
    : PlacedDialog(std::move(settingsPath), kWindowPosOutputDmx, parent), tipTexts_(tipTexts) {
    setWindowTitle(QStringLiteral("DMX512 Output"));
    setObjectName(QStringLiteral("outputDmx"));
    // Each bar stands over its cell of the number strip, whose width follows the font.
    numbers_ = new ChannelNumberStrip(this);
    const double kCellWidth = numbers_->cellWidth();
    const int kStripHeight = QFontMetrics(numbers_->numberFont()).height() + 2;
    const int stripWidth = static_cast<int>(std::ceil(kBars * kCellWidth));
    for (int i = 0; i < kBars; ++i) {
        auto* bar = new LevelBar(Qt::Vertical, this);
        // Both edges are rounded from the same running product, so neighbouring bars share an edge
        // and rounding errors do not add up. With cells 8.4 wide the edges lie at 0, 8, 17 and 25.
        const int left = kMargin + static_cast<int>(std::lround(i * kCellWidth));
        const int right = kMargin + static_cast<int>(std::lround((i + 1) * kCellWidth));
        bar->setGeometry(left, kBarTop, right - left, kBarHeight);
        useQuickTips(*bar);
        bars_[static_cast<std::size_t>(i)] = bar;
    }
    numbers_->setGeometry(kMargin, kBarTop + kBarHeight + 2, stripWidth + 4, kStripHeight);

    const int buttonsTop = kBarTop + kBarHeight + 2 + kStripHeight + 4;
    prev_ = new QPushButton(QStringLiteral("<"), this);
    // At least 28 pixels wide, otherwise 6 more than the height: a height of 24 gives 30.
    const int kButtonWidth = std::max(28, prev_->sizeHint().height() + 6);
    const int kButtonHeight = prev_->sizeHint().height();
    prev_->setGeometry(kMargin, buttonsTop, kButtonWidth, kButtonHeight);
    next_ = new QPushButton(QStringLiteral(">"), this);
    next_->setGeometry(kMargin + stripWidth - kButtonWidth, buttonsTop, kButtonWidth,
                       kButtonHeight);
    for (QPushButton* button : {prev_, next_}) {
        // Enter must not page the window as a default button would.
        button->setAutoDefault(false);
    }
    connect(prev_, &QPushButton::clicked, this, &DmxOutputWindow::onPrevPage);
    connect(next_, &QPushButton::clicked, this, &DmxOutputWindow::onNextPage);
    setFixedSize(kMargin * 2 + stripWidth, buttonsTop + kButtonHeight + kMargin);
    refreshOutputTips();
}

void DmxOutputWindow::refreshOutputBars(const DmxUniverse& frame) {
    // pageChanged passes lastFrame_ itself, so this may be a self-assignment and must stay
    // harmless.
    lastFrame_ = frame;
    // Page 2 starts at index 128 and so shows channels 129 to 192.
    const std::size_t first = static_cast<std::size_t>(kBars * page_);
    for (std::size_t i = 0; i < kBars; ++i) {
        int v = frame[first + i];
        if (v >= 1 && v <= 3) {
            v = 4;
        }
        bars_[i]->setBarValue(v);
    }
}

// Without texts the bars keep the tips they have. setTipTexts only swaps the pointer, so this must
// be called afterwards.
void DmxOutputWindow::refreshOutputTips() {
    if (!tipTexts_) {
        return;
    }
    const std::size_t first = static_cast<std::size_t>(kBars * page_);
    for (std::size_t i = 0; i < kBars; ++i) {
        bars_[i]->setToolTip(QString::fromStdString((*tipTexts_)[first + i]));
    }
}

void DmxOutputWindow::onPrevPage() {
    if (page_ > 0) {
        --page_;
        pageChanged();
    }
}

void DmxOutputWindow::onNextPage() {
    if (page_ < kPages - 1) {
        ++page_;
        pageChanged();
    }
}

void DmxOutputWindow::pageChanged() {
    numbers_->setOffset(kBars * page_);
    refreshOutputTips();
    refreshOutputBars(lastFrame_);
    update();
}

}  // namespace tarvolin
