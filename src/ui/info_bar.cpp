#include "ui/info_bar.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "engine/engine_state.h"
#include "engine/processing_tick.h"
#include "persistence/settings_file.h"
#include "ui/level_bar.h"

namespace tarvolin {

namespace {
constexpr int kBarWidth = 200;
constexpr int kBarHeight = 15;
// The volume average the mark points at: about two thirds of the bar, which leaves the peaks
// room before the input clips.
constexpr int kOptimumVolume = 170;

// The small mark over the volume bar at the optimum volume.
class OptimumMark final : public QWidget {
public:
    explicit OptimumMark(QWidget* parent) : QWidget(parent) {
        setFixedSize(kBarWidth, 6);
        setToolTip(QStringLiteral("Optimum sound volume level"));
        PlacedDialog::useQuickTips(*this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const float ppu = LevelBar::pixelsPerUnitFor(QRect(0, 0, kBarWidth, kBarHeight), false);
        const int x = 3 + static_cast<int>(kOptimumVolume * ppu);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 40, 40));
        painter.drawPolygon(QPolygon({QPoint(x - 4, 0), QPoint(x + 4, 0), QPoint(x, 6)}));
    }
};

// The over-excitation indicator: it follows the input, never the mouse, but shows its tip.
class Indicator final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint&) const override { return false; }
};

// A level as a bar value: truncated toward zero, at most 255 (and 0 for anything not above 0).
int barValue(float level) {
    if (!(level > 0.0f)) {
        return 0;
    }
    return static_cast<int>(std::min(level, 255.0f));
}
}  // namespace

InfoBar::InfoBar(std::string settingsPath, QWidget* parent)
    : PlacedDialog(std::move(settingsPath), kWindowPosInfoBar, parent) {
    setWindowTitle(QStringLiteral("Info Bar"));
    setObjectName(QStringLiteral("infoBar"));

    auto* layout = new QVBoxLayout(this);
    interface_ = new QLabel(QStringLiteral("Interface USB - DMX512: disconnected"), this);
    interface_->setObjectName(QStringLiteral("interfaceLine"));
    layout->addWidget(interface_);

    auto* analysisBox = new QGroupBox(QStringLiteral("Analysis Info"), this);
    auto* grid = new QGridLayout(analysisBox);
    grid->setVerticalSpacing(3);
    auto makeBar = [&](Bar which, std::uint8_t style) {
        auto* bar = new LevelBar(Qt::Horizontal, analysisBox);
        bar->setFixedSize(kBarWidth, kBarHeight);
        bar->fillStyle = style;
        bars_[which] = bar;
        return bar;
    };
    int row = 0;
    grid->addWidget(new OptimumMark(analysisBox), row++, 1, Qt::AlignBottom);
    const struct {
        const char* caption;
        Bar bar;
    } levels[] = {{"Master volume:", kVolumeBar},
                  {"High:", kHighBar},
                  {"Mid:", kMidBar},
                  {"Bass:", kBassBar},
                  {"Beat:", kBeatBar}};
    for (const auto& level : levels) {
        grid->addWidget(new QLabel(QString::fromUtf8(level.caption), analysisBox), row, 0);
        grid->addWidget(makeBar(level.bar, LevelBar::kRevealed), row, 1);
        ++row;
    }
    overExcited_ = new Indicator(analysisBox);
    overExcited_->setObjectName(QStringLiteral("overExcited"));
    overExcited_->setAutoExclusive(false);
    overExcited_->setFocusPolicy(Qt::NoFocus);
    overExcited_->setToolTip(QStringLiteral("Sound input over-excited detection"));
    useQuickTips(*overExcited_);
    grid->addWidget(overExcited_, 1, 2);

    const QString bpmTip = QStringLiteral("Indicate of attribute BPM III if is used");
    bpm_ = new QLabel(QStringLiteral("BPM III:"), analysisBox);
    bpm_->setToolTip(bpmTip);
    useQuickTips(*bpm_);
    grid->addWidget(bpm_, row++, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Calibre:"), analysisBox), row, 0);
    makeBar(kCalibreBar, LevelBar::kPlain)->setToolTip(bpmTip);
    useQuickTips(*bars_[kCalibreBar]);
    grid->addWidget(bars_[kCalibreBar], row++, 1);
    // The Ableton Link session, shown only while Link is on.
    link_ = new QLabel(analysisBox);
    link_->setObjectName(QStringLiteral("link"));
    link_->setVisible(false);
    grid->addWidget(link_, row, 0, 1, 3);
    layout->addWidget(analysisBox);

    auto* timesBox = new QGroupBox(QStringLiteral("Time Counts"), this);
    auto* times = new QVBoxLayout(timesBox);
    analysis_ = new QLabel(QStringLiteral("Real-time analysis: non"), timesBox);
    output_ = new QLabel(QStringLiteral("Non real-time analysis: non"), timesBox);
    total_ = new QLabel(QStringLiteral("Total time per cycle: non"), timesBox);
    // The timings change every cycle; room for the longest usual text keeps the window's size.
    const int timesWidth = analysis_->fontMetrics().horizontalAdvance(
                               QStringLiteral("Total time per cycle:   999.99 ms (999.9,999.9)")) +
                           8;
    for (QLabel* label : {analysis_, output_, total_}) {
        label->setMinimumWidth(timesWidth);
        times->addWidget(label);
    }
    // Whether the cycle got real time, and why not: the first thing to know about jitter.
    scheduling_ = new QLabel(QStringLiteral("Cycle: not started"), timesBox);
    scheduling_->setObjectName(QStringLiteral("scheduling"));
    scheduling_->setWordWrap(true);
    scheduling_->setMaximumWidth(timesWidth);
    times->addWidget(scheduling_);
    layout->addWidget(timesBox);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void InfoBar::setInterfaceLine(int interfaceEnabled) {
    if (interfaceEnabled != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Interface USB - DMX512: connect %d ", interfaceEnabled);
        interface_->setText(QString::fromUtf8(text));
    } else {
        interface_->setText(QStringLiteral("Interface USB - DMX512: disconnect"));
    }
}

void InfoBar::showCycle(const CycleReport& report, const CycleTexts& texts) {
    showLevels(report, texts.bpm);
    showTimingTexts(texts);
}

void InfoBar::showLevels(const CycleReport& report, const std::string& bpmText) {
    const AnalysisState& a = report.analysis;
    bars_[kBassBar]->setBarValue(barValue(a.bass));
    bars_[kMidBar]->setBarValue(barValue(a.mid));
    bars_[kHighBar]->setBarValue(barValue(a.high));
    bars_[kVolumeBar]->setBarValue(barValue(a.volumeAvg));
    bars_[kBeatBar]->setBarValue(barValue(a.beat));
    bars_[kCalibreBar]->setBarValue(barValue(report.bpm3Quality));
    const bool over = report.clipCount >= 2;
    if (overExcited_->isChecked() != over)
        overExcited_->setChecked(over);
    if (bpmText != shownBpm_) {
        shownBpm_ = bpmText;
        bpm_->setText(QString::fromStdString(bpmText));
    }
}

void InfoBar::showTimingTexts(const CycleTexts& texts) {
    auto setText = [](QLabel* label, const std::string& text) {
        const QString value = QString::fromStdString(text);
        if (label->text() != value) {
            label->setText(value);
        }
    };
    setText(analysis_, texts.analysis);
    setText(output_, texts.output);
    setText(total_, texts.total);
    setText(link_, texts.link);
    if (link_->isVisibleTo(this) == texts.link.empty())
        link_->setVisible(!texts.link.empty());
}

void InfoBar::setSchedulingLine(const std::string& text) {
    scheduling_->setText(QString::fromStdString(text));
}

QString InfoBar::linkText() const {
    return link_->isVisibleTo(this) ? link_->text() : QString();
}

QString InfoBar::schedulingText() const {
    return scheduling_->text();
}

bool InfoBar::overExcited() const {
    return overExcited_->isChecked();
}
QString InfoBar::interfaceLine() const {
    return interface_->text();
}
QString InfoBar::bpmText() const {
    return bpm_->text();
}
QString InfoBar::analysisText() const {
    return analysis_->text();
}
QString InfoBar::outputText() const {
    return output_->text();
}
QString InfoBar::totalText() const {
    return total_->text();
}

}  // namespace tarvolin
