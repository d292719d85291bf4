/*
 * Shows one page of 64 channels of a DMX frame as bars over their channel numbers.
 * refreshOutputBars stores the frame and draws the part page_ selects; a page change moves the
 * number strip, the tips and the bars together through pageChanged, using the stored frame. Bars,
 * numbers and tips all start at kBars * page_, so they must change together.
 */
#include "ui/dmx_output_window.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "persistence/settings_file.h"
#include "ui/channel_number_strip.h"
#include "ui/level_bar_row.h"

namespace tarvolin {

DmxOutputWindow::DmxOutputWindow(std::string settingsPath, const ToolTipTexts* tipTexts,
                                 QWidget* parent)
    : PlacedDialog(std::move(settingsPath), kWindowPosOutputDmx, parent), tipTexts_(tipTexts) {
    setWindowTitle(QStringLiteral("DMX512 Output"));
    setObjectName(QStringLiteral("outputDmx"));
    // Each bar stands over its cell of the number strip, whose width follows the font.
    numbers_ = new ChannelNumberStrip(this);
    bars_ = new LevelBarRow(kBars, this);
    bars_->setObjectName(QStringLiteral("outputBars"));
    bars_->setCellWidth(numbers_->cellWidth());
    useQuickTips(*bars_);

    prev_ = new QPushButton(QStringLiteral("<"), this);
    next_ = new QPushButton(QStringLiteral(">"), this);
    for (QPushButton* button : {prev_, next_}) {
        // Enter must not page the window as a default button would; the buttons are as narrow
        // as their arrow allows.
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    connect(prev_, &QPushButton::clicked, this, &DmxOutputWindow::onPrevPage);
    connect(next_, &QPushButton::clicked, this, &DmxOutputWindow::onNextPage);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(bars_, 0, Qt::AlignLeft);
    layout->addSpacing(2);
    layout->addWidget(numbers_, 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(prev_);
    buttons->addStretch();
    buttons->addWidget(next_);
    layout->addSpacing(layout->contentsMargins().top() / 2);
    layout->addLayout(buttons);
    // The window keeps the size its contents ask for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    refreshOutputTips();
}

int DmxOutputWindow::barValue(int i) const {
    return bars_->value(i);
}

QString DmxOutputWindow::barTip(int i) const {
    return bars_->tip(i);
}

void DmxOutputWindow::refreshOutputBars(const DmxUniverse& frame) {
    lastFrame_ = frame;
    // Page 0 starts at index 0 and page 7 at 448, so the last bar reads index 511, the end of the
    // frame.
    const std::size_t first = static_cast<std::size_t>(kBars * page_);
    std::array<int, kBars> shown;
    for (std::size_t i = 0; i < kBars; ++i) {
        int v = frame[first + i];
        // Only the shown value is raised; lastFrame_ keeps the real one. barValue therefore gives
        // 4 for a channel at 2.
        if (v >= 1 && v <= 3) {
            v = 4;
        }
        shown[i] = v;
    }
    bars_->setValues(shown);
}

void DmxOutputWindow::refreshOutputTips() {
    // Without texts the bars keep the tips they have.
    if (!tipTexts_) {
        return;
    }
    const std::size_t first = static_cast<std::size_t>(kBars * page_);
    for (std::size_t i = 0; i < kBars; ++i) {
        bars_->setTip(static_cast<int>(i), QString::fromStdString((*tipTexts_)[first + i]));
    }
}

void DmxOutputWindow::onPrevPage() {
    if (page_ > 0) {
        --page_;
        pageChanged();
    }
}

void DmxOutputWindow::onNextPage() {
    // There are 512 / 64 = 8 pages, so page 7 is the last and a further click changes nothing.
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
