/*
 * Paints a few lines of changing text over a cached picture of the parent's background. New texts
 * are compared with the last ones taken, and the areas of the changed lines are joined into one
 * update request. The paint handler copies the dirty part of the cached picture and redraws the
 * lines that touch it. A resize or a change of palette, style or font drops the picture, and the
 * next paint makes it again.
 */
#include "ui/boxed_text_lines.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace tarvolin {

QPixmap GroupBoxBehind(const QWidget& widget) {
    const qreal ratio = widget.devicePixelRatioF();
    // The pixmap is sized in device pixels: a 100 x 40 widget at ratio 1.5 needs 150 x 60. Setting
    // the ratio afterwards lets the drawing below keep to logical coordinates.
    QPixmap pixmap(widget.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    if (QWidget* box = widget.parentWidget()) {
        // The region is in the parent's coordinates and its top-left corner lands at the pixmap's
        // origin. Without DrawChildren this widget is not painted into its own background.
        box->render(&pixmap, QPoint(), QRegion(widget.geometry()), QWidget::DrawWindowBackground);
    }
    return pixmap;
}

void DrawPixmapPart(QPainter& painter, const QRect& area, const QPixmap& from) {
    const qreal ratio = from.devicePixelRatio();
    // The source rectangle is in device pixels: an area at (10, 20) reads from (20, 40) at ratio
    // 2.
    painter.drawPixmap(QRectF(area), from,
                       QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

BoxedTextLines::BoxedTextLines(std::initializer_list<QString> first, QString widest,
                               QWidget* parent)
    : QWidget(parent), widest_(std::move(widest)), lines_(first), shown_(first.size()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BoxedTextLines::setTexts(std::initializer_list<std::string_view> texts) {
    QRect changed;
    int line = 0;
    for (std::string_view text : texts) {
        // Surplus texts are ignored; with too few, the remaining lines keep what they show.
        if (line >= lineCount())
            break;
        std::string& shown = shown_[static_cast<std::size_t>(line)];
        if (text != shown) {
            shown.assign(text);
            QString& value = lines_[static_cast<std::size_t>(line)];
            // Resizing to zero keeps the string's buffer, so the append can refill it without
            // allocating.
            value.resize(0);
            value.append(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
            changed |= lineRect(line);
        }
        ++line;
    }
    if (!changed.isEmpty())
        update(changed);
}

int BoxedTextLines::lineWidth() const {
    return fontMetrics().horizontalAdvance(widest_) + fontMetrics().averageCharWidth();
}

QRect BoxedTextLines::lineRect(int line) const {
    const int height = fontMetrics().height();
    const int pitch = height + std::max(2, height / 3);
    return QRect(0, line * pitch, lineWidth(), height);
}

QSize BoxedTextLines::sizeHint() const {
    // QRect::bottom() is top + height - 1, hence the 1; no gap follows the last line.
    return QSize(lineWidth(), lineRect(lineCount() - 1).bottom() + 1);
}

void BoxedTextLines::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::FontChange) {
        box_ = QPixmap();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void BoxedTextLines::resizeEvent(QResizeEvent* event) {
    box_ = QPixmap();
    QWidget::resizeEvent(event);
}

void BoxedTextLines::paintEvent(QPaintEvent* event) {
    // Made before this widget's painter begins, as making it paints the group box.
    if (box_.isNull() || box_.devicePixelRatio() != devicePixelRatioF())
        box_ = GroupBoxBehind(*this);
    KeptPainter::Painting painting(painter_, this);
    QPainter& painter = painting.painter();
    DrawPixmapPart(painter, event->rect(), box_);
    // A pen made from the colour on every paint allocated its data each time.
    const QColor& ink = palette().color(QPalette::WindowText);
    if (pen_.color() != ink)
        pen_ = QPen(ink);
    painter.setPen(pen_);
    for (int line = 0; line < lineCount(); ++line) {
        const QRect area = lineRect(line);
        if (area.intersects(event->rect()))
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text(line));
    }
}

}  // namespace tarvolin
