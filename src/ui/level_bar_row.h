// A row of vertical level bars 0..255 painted as one widget, each bar over its own cell, with a tip
// per bar. A row of child bars cost every bar its own paint set-up and dirty region on every
// cycle; as one widget a whole row of changed bars is one update and one paint. Window thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/kept_painter.h"

namespace tarvolin {

class LevelBarRow final : public QWidget {
    Q_OBJECT
public:
    explicit LevelBarRow(int count, QWidget* parent = nullptr);

    // Bar i stands over [round(i * width), round((i + 1) * width)).
    void setCellWidth(double width);
    double cellWidth() const { return cellWidth_; }

    // Takes one value per bar (clamped to 0..255) and invalidates the strip of the bars that
    // changed, once for the whole row.
    void setValues(std::span<const int> values);
    void setTip(int index, const QString& tip);

    int count() const { return static_cast<int>(values_.size()); }
    int value(int index) const { return values_[static_cast<std::size_t>(index)]; }
    const QString& tip(int index) const { return tips_[static_cast<std::size_t>(index)]; }
    // The bar under `x` (widget coordinates), or -1.
    int barAt(int x) const;
    QRect cellRect(int index) const;
    // The area the last setValues invalidated (empty when nothing changed).
    QRect lastInvalidated() const { return lastInvalidated_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double cellWidth_ = 10.5;
    std::vector<int> values_;
    std::vector<QString> tips_;
    QRect lastInvalidated_;
    KeptPainter painter_;
};

}  // namespace tarvolin
