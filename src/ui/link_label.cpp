/*
 * Draws one line of text sized to the widget's height and, once made a link, opens its target on a
 * left click. The style setters only store their values and end in applyFont, which rebuilds the
 * font from them, as a resize does too. Painting bypasses QLabel's own drawing, so its rich text
 * and pixmaps do not appear.
 */
#include "ui/link_label.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/shell_open.h"

namespace tarvolin {

namespace {
// Windows-style weights (400 normal, 700 bold) onto Qt's scale.
QFont::Weight qtWeight(int weight) {
    // Each step is a lower bound: 650 becomes DemiBold, and anything under 500, even 300, becomes
    // Normal.
    if (weight >= 700) {
        return QFont::Bold;
    }
    if (weight >= 600) {
        return QFont::DemiBold;
    }
    if (weight >= 500) {
        return QFont::Medium;
    }
    return QFont::Normal;
}
}  // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    applyFont();
}

void LinkLabel::setFontStyle(const QString& face, int weight, bool italic, bool underline,
                             bool strikeOut) {
    if (!face.isEmpty()) {
        face_ = face;
    }
    weight_ = weight == 0 ? 400 : weight;
    italic_ = italic;
    underline_ = underline;
    strikeOut_ = strikeOut;
    applyFont();
}

void LinkLabel::makeLink(const QString& target) {
    // An empty target takes the text as it is now; a later setText leaves the target unchanged.
    target_ = target.isEmpty() ? text() : target;
    link_ = true;
    textColour_ = Qt::blue;
    weight_ = 700;
    underline_ = true;
    setCursor(Qt::PointingHandCursor);
    applyFont();
}

void LinkLabel::applyFont() {
    QFont font(face_);
    // Qt rejects a pixel size of 0, which a collapsed label would ask for.
    font.setPixelSize(std::max(height(), 1));
    font.setWeight(qtWeight(weight_));
    font.setItalic(italic_);
    font.setUnderline(underline_);
    font.setStrikeOut(strikeOut_);
    setFont(font);
    update();
}

void LinkLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    applyFont();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (link_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        const bool opened = ShellOpen(target_.toStdString());
        // Emitted after a failed opening too, with opened false.
        emit linkOpened(target_, opened);
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(textColour_);
    painter.setFont(font());
    painter.drawText(rect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

}  // namespace tarvolin
