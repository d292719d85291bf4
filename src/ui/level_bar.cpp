#include "ui/level_bar.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace tarvolin {

namespace {
// The bar's colours were chosen as 16-bit components; Qt takes them as such directly.
QColor rgb16(int r, int g, int b) {
    return QColor::fromRgba64(r, g, b);
}

const QColor kFrame(140, 140, 140);
const QColor kPlainFill(78, 218, 80);
const QColor kBlank(220, 220, 220);

QRect innerRect(const QRect& client) {
    // Two pixels of frame and one of white on each side: a 100 x 20 client leaves 94 x 14.
    return client.adjusted(3, 3, -3, -3);
}

// The bars' two gradients, made once per vertical span: building a gradient on every paint
// allocated its stops each time, and the bars repaint every cycle. A top-to-bottom gradient does
// not depend on x, so every bar of a row at the same height shares one. Window thread only.
const QBrush& topToBottom(const QRect& area, const QColor& top, const QColor& bottom) {
    struct Made {
        int top = 0, bottom = 0;
        QRgb topColour = 0, bottomColour = 0;
        QBrush brush;
    };
    static std::array<Made, 16> made;
    static std::size_t next = 0;
    for (const Made& m : made) {
        if (m.top == area.top() && m.bottom == area.bottom() && m.topColour == top.rgba() &&
            m.bottomColour == bottom.rgba() && m.brush.style() != Qt::NoBrush)
            return m.brush;
    }
    QLinearGradient gradient(QPointF(0, area.top()), QPointF(0, area.bottom()));
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    Made& slot = made[next];
    next = (next + 1) % made.size();
    slot.top = area.top();
    slot.bottom = area.bottom();
    slot.topColour = top.rgba();
    slot.bottomColour = bottom.rgba();
    slot.brush = QBrush(gradient);
    return slot.brush;
}

const QColor kGreen = rgb16(1000, 58535, 1000);
const QColor kOrange = rgb16(63535, 35535, 5535);
const QColor kPaleGreen = rgb16(35535, 49535, 35535);
}  // namespace

LevelBar::LevelBar(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    // Qt no longer erases the background, so paintBar has to cover the whole rectangle; its first
    // fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    prepareBar();
}

float LevelBar::pixelsPerUnitFor(const QRect& client, bool vertical) {
    const QRect inner = innerRect(client);
    // A full bar stops short of the far inner edge, by 5 pixels when vertical and 6 when
    // horizontal. A client height of 266 gives an inner height of 260, a span of 255 and a scale
    // of 1.0. A bar too small for the margins gets scale 0, not a negative one.
    const int span = vertical ? inner.height() - 5 : inner.width() - 6;
    return static_cast<float>(std::max(span, 0)) / 255.0f;
}

void LevelBar::prepareBar() {
    vertical = orientation_ == Qt::Vertical;
    pixelsPerUnit = pixelsPerUnitFor(rect(), vertical);
    preparedSize_ = size();
}

void LevelBar::prepareIfResized() {
    // A hidden widget gets its resize event only when shown; a value set before that must still
    // use the bar's real size.
    if (size() != preparedSize_) {
        prepareBar();
    }
}

int LevelBar::valueEdgeFor(const QRect& client, bool vertical, float pixelsPerUnit, int value) {
    // The same sums paintBar makes; the raster engine rounds an unsmoothed fill's edges.
    const QRect inner = innerRect(client);
    if (vertical) {
        const double bottom = inner.top() + inner.height();
        return qRound(bottom - value * pixelsPerUnit);
    }
    return qRound(static_cast<double>(client.left() + 3 + value * pixelsPerUnit));
}

QRect LevelBar::valueStripFor(const QRect& client, bool vertical, float pixelsPerUnit, int from,
                              int to, qreal devicePixelRatio) {
    // A value whose fill ends on the same pixel looks the same: nothing to repaint. On a screen
    // of another ratio the edge falls on device pixels these sums do not tell.
    if (from == to ||
        (devicePixelRatio == 1.0 && valueEdgeFor(client, vertical, pixelsPerUnit, from) ==
                                        valueEdgeFor(client, vertical, pixelsPerUnit, to)))
        return QRect();
    const QRect inner = innerRect(client);
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    // One pixel either side covers the rounding of the painted edge.
    if (vertical) {
        const int bottom = inner.top() + inner.height();
        const int top = static_cast<int>(std::floor(bottom - hi * pixelsPerUnit)) - 1;
        const int low = static_cast<int>(std::ceil(bottom - lo * pixelsPerUnit)) + 1;
        return QRect(inner.left(), top, inner.width(), low - top).intersected(inner);
    }
    const int left = client.left() + static_cast<int>(std::floor(3 + lo * pixelsPerUnit)) - 1;
    const int right = client.left() + static_cast<int>(std::ceil(3 + hi * pixelsPerUnit)) + 1;
    return QRect(left, inner.top(), right - left, inner.height()).intersected(inner);
}

QRect LevelBar::valueStrip(int from, int to) const {
    return valueStripFor(rect(), vertical, pixelsPerUnit, from, to, devicePixelRatioF());
}

void LevelBar::setBarValue(int v) {
    v = std::clamp(v, 0, 255);
    prepareIfResized();
    if (v == value) {
        lastInvalidated_ = QRect();
        return;
    }
    // Computed while the old value is still stored. Qt merges pending regions, so several changes
    // before one paint are all covered.
    lastInvalidated_ = valueStrip(value, v);
    value = v;
    update(lastInvalidated_);
}

void LevelBar::paintBar(QPainter& painter, const QRect& client, int value, float pixelsPerUnit,
                        bool vertical, std::uint8_t& fillStyle) {
    const QRect inner = innerRect(client);
    // Floating point keeps the fractional edge, which is why the strip is rounded outwards.
    QRectF valueArea;
    if (vertical) {
        const double bottom = inner.top() + inner.height();
        const double top = bottom - value * pixelsPerUnit;
        valueArea = QRectF(inner.left(), top, inner.width(), bottom - top);
    } else {
        const double right = client.left() + 3 + value * pixelsPerUnit;
        valueArea = QRectF(inner.left(), inner.top(), right - inner.left(), inner.height());
    }

    painter.fillRect(client, kFrame);
    painter.fillRect(client.adjusted(2, 2, -2, -2), Qt::white);
    switch (fillStyle) {
        case kPlain:
            painter.fillRect(valueArea, kPlainFill);
            break;
        case kRevealed: {
            // The gradient covers the full inner area and white then hides the part beyond the
            // value, so a colour belongs to a position and does not shift with the level.
            painter.fillRect(inner, topToBottom(inner, kGreen, kOrange));
            // QRect::right() is the last pixel inside, hence the + 1; QRectF::right() is the true
            // edge.
            QRectF beyond = vertical
                                ? QRectF(inner.left(), inner.top(), inner.width(),
                                         valueArea.top() - inner.top())
                                : QRectF(valueArea.right(), inner.top(),
                                         inner.right() + 1 - valueArea.right(), inner.height());
            if (beyond.width() > 0 && beyond.height() > 0) {
                painter.fillRect(beyond, Qt::white);
            }
            break;
        }
        case kBlankOnce:
            painter.fillRect(inner, kBlank);
            // Written through the reference into the caller's own style, so the blank lasts for
            // one paint.
            fillStyle = kGradient;
            break;
        case kGradient:
        default:
            painter.fillRect(valueArea, topToBottom(inner, kGreen, kPaleGreen));
            break;
    }
}

void LevelBar::paintEvent(QPaintEvent*) {
    prepareIfResized();
    QPainter painter(this);
    // The whole bar is drawn each time; Qt clips the painter to the invalidated strip.
    paintBar(painter, rect(), value, pixelsPerUnit, vertical, fillStyle);
}

void LevelBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    prepareBar();
}

}  // namespace tarvolin
