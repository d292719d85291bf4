#include "ui/info_bar.h"

#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/engine_state.h"
#include "engine/processing_tick.h"
#include "persistence/settings_file.h"
#include "ui/boxed_text_lines.h"
#include "ui/kept_painter.h"
#include "ui/level_bar.h"

namespace tarvolin {

namespace {
// The volume average the mark points at: about two thirds of the bar, which leaves the peaks
// room before the input clips.
constexpr int kOptimumVolume = 170;
// The bars are as long as this many digits of the user's font.
constexpr int kBarDigits = 25;

// The over-excitation indicator: it follows the input, never the mouse, but shows its tip.
class Indicator final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    // Reporting no hit makes mouse clicks leave the state alone, while the widget stays enabled
    // and setChecked still works from code.
    bool hitButton(const QPoint&) const override { return false; }
};

}  // namespace

// The analysis levels with their captions, the optimum mark over the volume bar, the BPM III
// text and the calibre bar, painted as one widget: six bar widgets and a mark cost six paints and
// dirty regions every cycle, one widget costs one. Sizes come from the font; window thread only.
class InfoBar::Levels final : public QWidget {
public:
    explicit Levels(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("analysisLevels"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Painted on a copy of the group box (GroupBoxBehind).
        setAttribute(Qt::WA_OpaquePaintEvent);
        indicator_ = new Indicator(this);
        indicator_->setObjectName(QStringLiteral("overExcited"));
        indicator_->setAutoExclusive(false);
        indicator_->setFocusPolicy(Qt::NoFocus);
        indicator_->setToolTip(QStringLiteral("Sound input over-excited detection"));
        PlacedDialog::useQuickTips(*indicator_);
        PlacedDialog::useQuickTips(*this);
        styles_.fill(LevelBar::kRevealed);
        styles_[kCalibreBar] = LevelBar::kPlain;
        relayout();
    }

    int value(Bar which) const { return values_[which]; }
    std::uint8_t style(Bar which) const { return styles_[which]; }
    const QString& bpmText() const { return bpm_; }
    QRadioButton& indicator() const { return *indicator_; }

    void setValues(const std::array<int, kBars>& values) {
        QRect changed;
        for (int b = 0; b < kBars; ++b) {
            const int v = std::clamp(values[static_cast<std::size_t>(b)], 0, 255);
            int& shown = values_[static_cast<std::size_t>(b)];
            if (v == shown)
                continue;
            const QRect bar = barRect(static_cast<Bar>(b));
            const QRect client(0, 0, bar.width(), bar.height());
            changed = changed.united(LevelBar::valueStripFor(client, false, pixelsPerUnit_, shown,
                                                             v, devicePixelRatioF())
                                         .translated(bar.topLeft()));
            shown = v;
        }
        if (!changed.isEmpty())
            update(changed);
    }

    void setBpmText(const QString& text) {
        bpm_ = text;
        face_ = QPixmap();
        update(bpmRect());
    }

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            relayout();
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
            event->type() == QEvent::FontChange)
            box_ = face_ = QPixmap();
        QWidget::changeEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        box_ = face_ = QPixmap();
        QWidget::resizeEvent(event);
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString* tip = nullptr;
            QRect area;
            if (markRect().contains(help->pos())) {
                tip = &kOptimumTip;
                area = markRect();
            } else if (bpmRect().contains(help->pos()) ||
                       barRect(kCalibreBar).contains(help->pos())) {
                tip = &kBpmTip;
                area = bpmRect().united(barRect(kCalibreBar));
            }
            if (tip) {
                QToolTip::showText(help->globalPos(), *tip, this, area);
            } else {
                QToolTip::hideText();
                event->ignore();
            }
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent* event) override {
        // Made before this widget's painter begins, as making it paints the group box; made
        // again on a screen of another pixel ratio.
        if (face_.devicePixelRatio() != devicePixelRatioF())
            box_ = face_ = QPixmap();
        if (face_.isNull())
            makeFace();
        const QRect dirty = event->rect();
        KeptPainter::Painting painting(painter_, this);
        QPainter& painter = painting.painter();
        // The texts and the mark come with the face as a plain copy: laying out a text allocated
        // on every paint, and the levels' strips span the BPM III text's row.
        DrawPixmapPart(painter, dirty, face_);
        for (int b = 0; b < kBars; ++b) {
            const QRect bar = barRect(static_cast<Bar>(b));
            if (!bar.intersects(dirty))
                continue;
            const QRect client(0, 0, bar.width(), bar.height());
            painter.translate(bar.topLeft());
            LevelBar::paintBar(painter, client, values_[static_cast<std::size_t>(b)],
                               pixelsPerUnit_, false, styles_[static_cast<std::size_t>(b)]);
            painter.translate(-bar.topLeft());
        }
    }

private:
    inline static const QString kOptimumTip = QStringLiteral("Optimum sound volume level");
    inline static const QString kBpmTip =
        QStringLiteral("Indicate of attribute BPM III if is used");

    // The rows from the top: the mark, the five levels, the BPM III text, the calibre.
    static int rowOf(Bar which) {
        switch (which) {
            case kVolumeBar:
                return 0;
            case kHighBar:
                return 1;
            case kMidBar:
                return 2;
            case kBassBar:
                return 3;
            case kBeatBar:
                return 4;
            case kCalibreBar:
                return 6;
            default:
                return 0;
        }
    }
    static QString captionOf(int which) {
        switch (which) {
            case kVolumeBar:
                return QStringLiteral("Master volume:");
            case kHighBar:
                return QStringLiteral("High:");
            case kMidBar:
                return QStringLiteral("Mid:");
            case kBassBar:
                return QStringLiteral("Bass:");
            case kBeatBar:
                return QStringLiteral("Beat:");
            case kCalibreBar:
                return QStringLiteral("Calibre:");
            default:
                return QString();
        }
    }

    int rowTop(int row) const { return markHeight_ + row * (rowHeight_ + rowSpacing_); }
    QRect barRect(Bar which) const {
        return QRect(barLeft_, rowTop(rowOf(which)), barWidth_, rowHeight_);
    }
    QRect captionRect(Bar which) const {
        return QRect(0, rowTop(rowOf(which)), barLeft_, rowHeight_);
    }
    QRect bpmRect() const { return QRect(0, rowTop(5), barLeft_ + barWidth_, rowHeight_); }
    QRect markRect() const { return QRect(barLeft_, 0, barWidth_, markHeight_ - rowSpacing_); }

    // Everything but the bars: what the group box paints under this widget (made once per
    // size and style), and on it the captions, the optimum mark and the BPM III text.
    void makeFace() {
        const qreal ratio = devicePixelRatioF();
        if (box_.isNull())
            box_ = GroupBoxBehind(*this);
        face_ = box_.copy();
        face_.setDevicePixelRatio(ratio);
        QPainter painter(&face_);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        for (int b = 0; b < kBars; ++b) {
            painter.drawText(captionRect(static_cast<Bar>(b)), Qt::AlignLeft | Qt::AlignVCenter,
                             captionOf(b));
        }
        painter.drawText(bpmRect(), Qt::AlignLeft | Qt::AlignVCenter, bpm_);
        const QRect mark = markRect();
        painter.setRenderHint(QPainter::Antialiasing);
        const int x = barLeft_ + 3 + static_cast<int>(kOptimumVolume * pixelsPerUnit_);
        const int half = std::max(3, mark.height() * 2 / 3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 40, 40));
        const QPoint tri[] = {QPoint(x - half, mark.top()), QPoint(x + half, mark.top()),
                              QPoint(x, mark.bottom() + 1)};
        painter.drawPolygon(tri, 3);
    }

    void relayout() {
        const QFontMetrics metrics = fontMetrics();
        const int gap = metrics.averageCharWidth();
        int captions = 0;
        for (int b = 0; b < kBars; ++b)
            captions = std::max(captions, metrics.horizontalAdvance(captionOf(b)));
        rowHeight_ = metrics.height() + 2;
        rowSpacing_ = std::max(3, rowHeight_ / 4);
        markHeight_ = std::max(4, rowHeight_ * 2 / 5) + rowSpacing_;
        barLeft_ = captions + gap;
        barWidth_ = kBarDigits * metrics.horizontalAdvance(QLatin1Char('0'));
        pixelsPerUnit_ = LevelBar::pixelsPerUnitFor(QRect(0, 0, barWidth_, rowHeight_), false);
        // The indicator stands right of the volume bar, centred on it.
        const QSize dot = indicator_->sizeHint();
        const QRect volume = barRect(kVolumeBar);
        indicator_->setGeometry(volume.right() + 1 + gap,
                                volume.top() + (volume.height() - dot.height()) / 2, dot.width(),
                                dot.height());
        size_ = QSize(indicator_->geometry().right() + 1, rowTop(7) - rowSpacing_);
        updateGeometry();
        update();
    }

    Indicator* indicator_ = nullptr;
    std::array<int, kBars> values_{};
    std::array<std::uint8_t, kBars> styles_{};
    QString bpm_ = QStringLiteral("BPM III:");
    int rowHeight_ = 0, rowSpacing_ = 0, markHeight_ = 0, barLeft_ = 0, barWidth_ = 0;
    float pixelsPerUnit_ = 1.0f;
    QSize size_;
    QPixmap box_;
    QPixmap face_;
    KeptPainter painter_;
};

namespace {
// A level as a bar value: truncated toward zero, at most 255 (and 0 for anything not above 0).
int levelToBar(float level) {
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
    auto* analysis = new QVBoxLayout(analysisBox);
    levels_ = new Levels(analysisBox);
    analysis->addWidget(levels_);
    // The Ableton Link session, shown only while Link is on.
    link_ = new QLabel(analysisBox);
    link_->setObjectName(QStringLiteral("link"));
    link_->setVisible(false);
    analysis->addWidget(link_);
    layout->addWidget(analysisBox);

    auto* timesBox = new QGroupBox(QStringLiteral("Time Counts"), this);
    auto* times = new QVBoxLayout(timesBox);
    // The timings change every cycle; room for the longest usual text keeps the window's size.
    times_ = new BoxedTextLines(
        {QStringLiteral("Real-time analysis: non"), QStringLiteral("Non real-time analysis: non"),
         QStringLiteral("Total time per cycle: non")},
        QStringLiteral("Total time per cycle:   999.99 ms (999.9,999.9)"), timesBox);
    times->addWidget(times_);
    // Whether the cycle got real time, and why not: the first thing to know about jitter.
    scheduling_ = new QLabel(QStringLiteral("Cycle: not started"), timesBox);
    scheduling_->setObjectName(QStringLiteral("scheduling"));
    scheduling_->setWordWrap(true);
    scheduling_->setMaximumWidth(times_->sizeHint().width());
    times->addWidget(scheduling_);
    layout->addWidget(timesBox);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void InfoBar::setInterfaceLine(int interfaceEnabled) {
    // Any nonzero value, negative ones included, counts as connected and is printed as it is.
    if (interfaceEnabled != 0) {
        char text[64];
        // The fixed text and an int of at most 11 characters make 44 characters, which fits the
        // buffer.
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
    std::array<int, kBars> values{};
    values[kBassBar] = levelToBar(a.bass);
    values[kMidBar] = levelToBar(a.mid);
    values[kHighBar] = levelToBar(a.high);
    values[kVolumeBar] = levelToBar(a.volumeAvg);
    values[kBeatBar] = levelToBar(a.beat);
    values[kCalibreBar] = levelToBar(report.bpm3Quality);
    levels_->setValues(values);
    const bool over = report.clipCount >= 2;
    QRadioButton& indicator = levels_->indicator();
    if (indicator.isChecked() != over)
        indicator.setChecked(over);
    if (bpmText != shownBpm_) {
        shownBpm_ = bpmText;
        levels_->setBpmText(QString::fromStdString(bpmText));
    }
}

int InfoBar::barValue(Bar which) const {
    return levels_->value(which);
}

std::uint8_t InfoBar::barStyle(Bar which) const {
    return levels_->style(which);
}

void InfoBar::showTimingTexts(const CycleTexts& texts) {
    times_->setTexts({texts.analysis, texts.output, texts.total});
    if (texts.link == shownLink_)
        return;
    shownLink_ = texts.link;
    link_->setText(QString::fromStdString(texts.link));
    if (link_->isVisibleTo(this) == texts.link.empty())
        link_->setVisible(!texts.link.empty());
}

QString InfoBar::linkText() const {
    return link_->isVisibleTo(this) ? link_->text() : QString();
}

void InfoBar::setSchedulingLine(const std::string& text) {
    scheduling_->setText(QString::fromStdString(text));
}

QString InfoBar::schedulingText() const {
    return scheduling_->text();
}

bool InfoBar::overExcited() const {
    return levels_->indicator().isChecked();
}
QString InfoBar::interfaceLine() const {
    return interface_->text();
}
QString InfoBar::bpmText() const {
    return levels_->bpmText();
}
QString InfoBar::analysisText() const {
    return times_->text(0);
}
QString InfoBar::outputText() const {
    return times_->text(1);
}
QString InfoBar::totalText() const {
    return times_->text(2);
}

}  // namespace tarvolin
