#include "scenes/windows/dip_switch.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "scenes/fixture_patch.h"

namespace tarvolin {

namespace {

// Where the drawing puts things, in reference coordinates.
constexpr int kLabelColumn = 26;   // "ON" and "OFF", right-aligned
constexpr int kNumbersLeft = 28;   // switch numbers along the top
constexpr int kSwitchesLeft = 30;  // switch k spans [30 + 10k, 40 + 10k)
constexpr int kSwitchPitch = 10;
constexpr int kBodyTop = 17;
constexpr int kClickTop = 19;
constexpr int kClickBottom = 45;
constexpr int kLeverOnTop = 18;
// The top of an OFF lever is 52 - 7 - 6 = 39, so it ends at 45, where the clickable area ends as
// well.
constexpr int kLeverOffFromBottom = 7;
constexpr int kLeverHeight = 6;

// How much the drawing grows with the font: 11 pixels of text is what the reference drawing was
// made for, and it never shrinks below that.
double FontScale(const QFontMetrics& metrics) {
    return std::max(1.0, metrics.height() / 11.0);
}

}  // namespace

DipSwitch::DipSwitch(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void DipSwitch::setValue(int address) {
    positions_ = DipSwitchPositions(address);
    update();
}

void DipSwitch::setBackground(const QColor& colour) {
    background_ = colour;
    update();
}

void DipSwitch::setShowNumber(bool show) {
    showNumber_ = show;
    update();
}

// The drawing grows with the font, so the switch numbers stay readable at a large font and on
// HiDPI screens (whose scale the font's metrics already carry).
QSize DipSwitch::sizeHint() const {
    const double scale = FontScale(fontMetrics());
    return QSize(static_cast<int>(std::ceil(kReferenceWidth * scale)),
                 static_cast<int>(std::ceil(kReferenceHeight * scale)));
}

// Smaller, the numbers and "OFF" would no longer fit their places in the drawing.
QSize DipSwitch::minimumSizeHint() const {
    return sizeHint();
}

int DipSwitch::switchAt(const QPointF& position) const {
    // Guards the divisions below against a widget that has no size yet.
    if (width() <= 0 || height() <= 0)
        return 0;
    // In a widget of 256 by 104, a click at (104, 60) maps to (52, 30); (52 - 30) / 10 is cut to
    // 2, which is switch 3.
    const double x = position.x() * kReferenceWidth / width();
    const double y = position.y() * kReferenceHeight / height();
    // The left edge has to be tested before the cast below, which cuts toward zero: x = 25 would
    // give -0.5, then 0, and so flip switch 1.
    if (x < kSwitchesLeft || y < kClickTop || y >= kClickBottom)
        return 0;
    const int k = static_cast<int>((x - kSwitchesLeft) / kSwitchPitch);
    return k < kDipSwitches ? k + 1 : 0;
}

void DipSwitch::flipAt(const QPointF& position) {
    const int number = switchAt(position);
    if (number == 0)
        return;
    // Toggles one bit and leaves the others: address 5 has switches 1 and 3 ON, and a click on
    // switch 2 makes it 7.
    positions_ ^= static_cast<std::uint16_t>(1u << (number - 1));
    update();
    emit addressClicked(value());
}

void DipSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        flipAt(event->position());
    else
        QWidget::mousePressEvent(event);
}

// Qt delivers the second press of a quick pair as a double click instead of a press. Without this
// handler, fast clicking on a switch would lose flips.
void DipSwitch::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        flipAt(event->position());
    else
        QWidget::mouseDoubleClickEvent(event);
}

void DipSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), background_);
    // The body and the levers in the drawing's own coordinates; the texts in the widget's, in
    // the user's font, so they stay sharp and as large as the font at any size of the control.
    const QTransform toWidget =
        QTransform::fromScale(static_cast<double>(width()) / kReferenceWidth,
                              static_cast<double>(height()) / kReferenceHeight);
    painter.setTransform(toWidget);
    const double bodyRight = kSwitchesLeft + kSwitchPitch * kDipSwitches + 2;
    painter.fillRect(QRectF(kSwitchesLeft - 2, kBodyTop, bodyRight - kSwitchesLeft + 2,
                            kReferenceHeight - kBodyTop),
                     Qt::black);
    const double offTop = kReferenceHeight - kLeverOffFromBottom - kLeverHeight;
    for (int k = 0; k < kDipSwitches; ++k) {
        const double left = kSwitchesLeft + kSwitchPitch * k;
        const double top = isOn(k + 1) ? kLeverOnTop : offTop;
        // One pixel of the body between neighbours keeps two ON levers apart.
        painter.fillRect(QRectF(left + 1, top, kSwitchPitch - 2, kLeverHeight), Qt::white);
    }
    painter.resetTransform();

    // The drawing was made for 11 pixels of text at its reference size: the texts follow the
    // font as the control grows with it, and shrink with the control when it is made smaller.
    const double grown = std::min(toWidget.m11(), toWidget.m22()) / FontScale(fontMetrics());
    auto scaled = [&](double factor) {
        QFont f = font();
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * factor * grown);
        else
            f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() * factor * grown)));
        return f;
    };
    auto text = [&](const QRectF& reference, int flags, const QString& value) {
        painter.drawText(toWidget.mapRect(reference), flags, value);
    };
    painter.setFont(scaled(0.8));
    painter.setPen(Qt::black);
    text(QRectF(0, 8, kLabelColumn - 2, 12), Qt::AlignRight | Qt::AlignVCenter,
         QStringLiteral("ON"));
    text(QRectF(0, 33, kLabelColumn - 2, 12), Qt::AlignRight | Qt::AlignVCenter,
         QStringLiteral("OFF"));
    for (int k = 0; k < kDipSwitches; ++k) {
        text(QRectF(kNumbersLeft + kSwitchPitch * k, 2, kSwitchPitch + 4, 13), Qt::AlignCenter,
             QString::number(k + 1));
    }

    if (showNumber_) {
        QFont big = scaled(1.45);
        big.setBold(true);
        painter.setFont(big);
        painter.setPen(QColor(55, 55, 255));
        text(
            QRectF(kSwitchesLeft, kBodyTop, bodyRight - kSwitchesLeft, kReferenceHeight - kBodyTop),
            Qt::AlignCenter, QString::number(value()));
    }
}

}  // namespace tarvolin
