/*
 * Shows one page of a DMX frame as vertical bars over a strip of numbers, with two buttons that
 * move between pages. The page number is the shared state: bar values, tips and the strip's
 * numbers all start at kBars * page_. Each frame is kept as it arrives, so a page change can draw
 * the new channels at once instead of waiting for the next frame.
 */
#include "ui/output_dlg.h"

#include <QPushButton>
#include <cmath>

#include "persistence/settings_file.h"
#include "ui/progres_extra.h"
#include "ui/text_no.h"

namespace tarvolin {

namespace {
// The number strip writes its numbers in cells 10.5 pixels wide; each bar stands over its cell.
constexpr double kCellWidth = 10.5;
constexpr int kMargin = 8;
constexpr int kBarTop = 8;
constexpr int kBarHeight = 160;
constexpr int kStripHeight = 14;
constexpr int kButtonWidth = 28;
constexpr int kButtonHeight = 22;
}  // namespace

COutputDlg::COutputDlg(std::string settingsPath, const ToolTipTexts* tipTexts, QWidget* parent)
    : PlacedDialog(std::move(settingsPath), kWindowPosOutputDmx, parent), tipTexts_(tipTexts) {
    setWindowTitle(QStringLiteral("DMX512 Output"));
    setObjectName(QStringLiteral("outputDmx"));
    const int stripWidth = static_cast<int>(std::ceil(kBars * kCellWidth));
    for (int i = 0; i < kBars; ++i) {
        auto* bar = new CProgresExtra(Qt::Vertical, this);
        // Both edges are rounded from the exact position, not from a rounded width, so the half
        // pixels do not add up and neighbours meet without a gap. Without the margin, bar 0 runs
        // from 0 to 11, bar 1 from 11 to 21 and bar 2 from 21 to 32.
        const int left = kMargin + static_cast<int>(std::lround(i * kCellWidth));
        const int right = kMargin + static_cast<int>(std::lround((i + 1) * kCellWidth));
        bar->setGeometry(left, kBarTop, right - left, kBarHeight);
        UseQuickTips(*bar);
        bars_[static_cast<std::size_t>(i)] = bar;
    }
    numbers_ = new CTextNo(this);
    numbers_->setGeometry(kMargin, kBarTop + kBarHeight + 2, stripWidth + 4, kStripHeight);

    const int buttonsTop = kBarTop + kBarHeight + 2 + kStripHeight + 4;
    prev_ = new QPushButton(QStringLiteral("<"), this);
    prev_->setGeometry(kMargin, buttonsTop, kButtonWidth, kButtonHeight);
    next_ = new QPushButton(QStringLiteral(">"), this);
    next_->setGeometry(kMargin + stripWidth - kButtonWidth, buttonsTop, kButtonWidth,
                       kButtonHeight);
    for (QPushButton* button : {prev_, next_}) {
        // Enter must not page the window as a default button would.
        button->setAutoDefault(false);
    }
    connect(prev_, &QPushButton::clicked, this, &COutputDlg::OnPrevPage);
    connect(next_, &QPushButton::clicked, this, &COutputDlg::OnNextPage);
    setFixedSize(kMargin * 2 + stripWidth, buttonsTop + kButtonHeight + kMargin);
    RefreshOutputTips();
}

void COutputDlg::RefreshOutputBars(const DmxUniverse& frame) {
    lastFrame_ = frame;
    const std::size_t first = static_cast<std::size_t>(kBars * page_);
    for (std::size_t i = 0; i < kBars; ++i) {
        int v = frame[first + i];
        // Values 1 to 3 are drawn as 4, so a barely lit channel stands out from one at 0. Only the
        // bar is changed; lastFrame_ keeps the real value.
        if (v >= 1 && v <= 3) {
            v = 4;
        }
        bars_[i]->SetBarValue(v);
    }
}

void COutputDlg::RefreshOutputTips() {
    // Without tip texts the bars stay without tips. The texts are read only when this runs, so a
    // later change to them shows after the next call or page change.
    if (!tipTexts_) {
        return;
    }
    const std::size_t first = static_cast<std::size_t>(kBars * page_);
    for (std::size_t i = 0; i < kBars; ++i) {
        bars_[i]->setToolTip(QString::fromStdString((*tipTexts_)[first + i]));
    }
}

void COutputDlg::OnPrevPage() {
    if (page_ > 0) {
        --page_;
        pageChanged();
    }
}

void COutputDlg::OnNextPage() {
    // The page stays between 0 and kPages - 1, which bounds the channel index first + i used by
    // both refresh methods.
    if (page_ < kPages - 1) {
        ++page_;
        pageChanged();
    }
}

void COutputDlg::pageChanged() {
    numbers_->setOffset(kBars * page_);
    RefreshOutputTips();
    RefreshOutputBars(lastFrame_);
    update();
}

}  // namespace tarvolin
