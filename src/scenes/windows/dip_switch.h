// The DIP switch control: the nine address switches of a DMX device, ON at the top. It shows an
// address and lets the operator flip switches with the mouse; the address the switches then show
// goes to whoever listens. Window thread only.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace tarvolin {

class DipSwitch final : public QWidget {
    Q_OBJECT
public:
    // The drawing's own coordinates; the control scales them to its size.
    static constexpr int kReferenceWidth = 128;
    static constexpr int kReferenceHeight = 52;

    explicit DipSwitch(QWidget* parent = nullptr);

    // Shows `address`: switch n is ON for bit n-1; 512 and above show 511, negative all OFF.
    void setValue(int address);
    // The sum of the ON switches.
    int value() const { return positions_; }
    bool isOn(int switchNumber) const { return (positions_ >> (switchNumber - 1)) & 1; }

    void setBackground(const QColor& colour);
    // Draws the address over the switches.
    void setShowNumber(bool show);

    // The switch a click at `position` (widget coordinates) flips, 1..9, or 0 for none.
    int switchAt(const QPointF& position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click flipped a switch; `address` is what the switches show now.
    void addressClicked(int address);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void flipAt(const QPointF& position);

    std::uint16_t positions_ = 0;
    QColor background_{160, 179, 255};
    bool showNumber_ = false;
};

}  // namespace tarvolin
