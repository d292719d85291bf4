// A level bar 0..255 with a grey frame and a coloured fill. Setting a value repaints only the strip
// between the old and the new value, and nothing when the fill's end stays on the same pixel, so
// dozens of bars can follow the music every cycle.
#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>

class QPainter;

namespace tarvolin {

class LevelBar : public QWidget {
    Q_OBJECT
public:
    enum FillStyle : std::uint8_t { kPlain = 0, kGradient = 1, kRevealed = 2, kBlankOnce = 3 };

    explicit LevelBar(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // Reads the orientation and the size; called by the bar itself whenever its size changes.
    void prepareBar();
    // Stores v (clamped to 0..255) and invalidates only the strip between the old and the new
    // value. Window thread only.
    void setBarValue(int v);

    // The strip the last setBarValue invalidated (empty when the value did not change).
    QRect lastInvalidated() const { return lastInvalidated_; }

    // Paints a bar into `client` (its own coordinates start at client's top left). A blank-once
    // style is turned into the gradient style after painting, as the bar does for itself.
    static void paintBar(QPainter& painter, const QRect& client, int value, float pixelsPerUnit,
                         bool vertical, std::uint8_t& fillStyle);
    static float pixelsPerUnitFor(const QRect& client, bool vertical);
    // Where the fill of `value` ends: the first pixel column (row, upwards, for a vertical bar)
    // past it.
    static int valueEdgeFor(const QRect& client, bool vertical, float pixelsPerUnit, int value);
    // The strip of a bar in `client` that changes when its value goes from `from` to `to`:
    // empty when the fill ends on the same pixel for both.
    static QRect valueStripFor(const QRect& client, bool vertical, float pixelsPerUnit, int from,
                               int to, qreal devicePixelRatio);

    bool vertical = false;
    std::int32_t value = 0;
    float pixelsPerUnit = 1.0f;
    std::uint8_t fillStyle = kGradient;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect valueStrip(int from, int to) const;

    void prepareIfResized();

    Qt::Orientation orientation_;
    QSize preparedSize_;
    QRect lastInvalidated_;
};

}  // namespace tarvolin
