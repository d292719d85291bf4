// Lines of text that change while the show runs (timings, latency figures), painted as one widget
// on a copy of the group box they stand in. As labels, each new text laid out its label anew,
// relaid the window and repainted the box with its title under the label; here a changed line
// reuses its string and repaints only its own area. The widget is as wide as the longest text its
// owner expects and as tall as its lines, both in the widget's font as it is now. Window thread
// only.
#pragma once

#include <QPen>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ui/kept_painter.h"

namespace tarvolin {

// What the group box under `widget` paints there, without its children: a widget that repaints
// often copies it once, where letting the box show through repaints the box and lays out its
// title each time.
QPixmap GroupBoxBehind(const QWidget& widget);
// Copies `from` into the painter's `area` (logical pixels) at the pixmap's own ratio.
void DrawPixmapPart(QPainter& painter, const QRect& area, const QPixmap& from);

class BoxedTextLines final : public QWidget {
    Q_OBJECT
public:
    // One line per text of `first`, room for `widest` (and a character more) on each.
    BoxedTextLines(std::initializer_list<QString> first, QString widest, QWidget* parent);

    int lineCount() const { return static_cast<int>(lines_.size()); }
    const QString& text(int line) const { return lines_[static_cast<std::size_t>(line)]; }
    // Takes the texts of the lines from the first (plain ASCII, as the cycle formats them); an
    // unchanged text costs nothing, and the lines that changed repaint as one area.
    void setTexts(std::initializer_list<std::string_view> texts);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // One line of text with the spacing a box layout of labels would give it.
    QRect lineRect(int line) const;

    int lineWidth() const;

    QString widest_;
    std::vector<QString> lines_;
    std::vector<std::string> shown_;
    QPixmap box_;
    QPen pen_;
    KeptPainter painter_;
};

}  // namespace tarvolin
