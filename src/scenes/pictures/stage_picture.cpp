/*
 * Paints a stage model's looks with QPainter, the audience at the bottom of the picture. Lengths
 * grow with the font's line height while places are fractions of the drawing area; iconRect turns
 * a place into pixels, and the beam, the icon and the extent are all measured from it. The object
 * keeps only the font and two sizes taken from it, and the drawing methods put the painter's state
 * back, so a caller may paint one piece at a time. render runs the whole sequence: stage, then
 * beams, then icons.
 */
#include "scenes/pictures/stage_picture.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace tarvolin {

namespace {

const QColor kOutside(22, 22, 28);
const QColor kFloor(42, 42, 51);
const QColor kTruss(96, 96, 110);
const QColor kOutline(150, 150, 160);
const QColor kLabel(200, 200, 208);
constexpr double kPi = 3.14159265358979323846;
// A beam is as long as this many icons when it lies level, a little over half one straight down.
constexpr double kLongestBeam = 3.0;
// Measured from the icon's centre, like kLongestBeam. The icon itself reaches 0.5 icons to each
// side, so a beam of 0.7 still shows beyond it.
constexpr double kShortestBeam = 0.7;
constexpr double kBeamHalfWidthDegrees = 9.0;

// The look's colour already has dimmer and shutter worked in, so a dark light comes out black and
// needs no further scaling.
QColor Shine(const FixtureLook& look) {
    return QColor(look.red, look.green, look.blue);
}

}  // namespace

// icon_ is computed from unit_, which works because the class declares unit_ first; members
// initialise in declaration order. A line height of 20 gives an icon of 48.
StagePicture::StagePicture(const QFont& font)
    : font_(font), unit_(QFontMetricsF(font).height()), icon_(2.4 * unit_) {}

QSize StagePicture::preferredSize() const {
    return QSize(static_cast<int>(std::ceil(44 * unit_)), static_cast<int>(std::ceil(26 * unit_)));
}

void StagePicture::drawStage(QPainter& painter, const QRectF& area) const {
    painter.save();
    painter.fillRect(area, kOutside);
    const double margin = 0.5 * unit_;
    const QRectF floor = area.adjusted(margin, margin, -margin, -margin);
    painter.fillRect(floor, kFloor);
    // The back truss the heads hang from by default, and the front edge of the stage.
    painter.setPen(QPen(kTruss, std::max(1.0, unit_ / 6)));
    // A fraction of the whole area, not of the inset floor, because iconRect places fixtures the
    // same way. Heads in the first default line are therefore centred on the truss.
    const double truss = area.top() + area.height() * kTrussDepth;
    painter.drawLine(QPointF(floor.left() + unit_, truss), QPointF(floor.right() - unit_, truss));
    painter.setPen(QPen(kTruss, 1.0, Qt::DashLine));
    const double edge = floor.bottom() - unit_;
    painter.drawLine(QPointF(floor.left(), edge), QPointF(floor.right(), edge));
    painter.restore();
}

QRectF StagePicture::iconRect(const QRectF& area, StagePosition at) const {
    const QPointF centre(area.left() + at.x * area.width(), area.top() + at.y * area.height());
    return QRectF(centre.x() - icon_ / 2, centre.y() - icon_ / 2, icon_, icon_);
}

// Depends on place and kind but not on the look, so one rectangle holds for a fixture whatever its
// channels do. It has to follow the measures in drawBeam and drawFixture: the label there is 5
// icons wide and ends 0.2 + 1.2 = 1.4 units below the icon.
QRectF StagePicture::extent(const QRectF& area, StagePosition at, FixtureKind kind) const {
    const QRectF icon = iconRect(area, at);
    // The label: up to five icons wide, one line below the icon.
    QRectF covered = icon.adjusted(-2 * icon_, 0, 2 * icon_, 1.4 * unit_);
    // A head can turn its beam any way round, hence a square of the longest beam in each direction
    // about the centre.
    if (kind == FixtureKind::MovingHead) {
        const double beam = kLongestBeam * icon_ + 2;
        covered = covered.united(
            QRectF(icon.center().x() - beam, icon.center().y() - beam, 2 * beam, 2 * beam));
    }
    return covered.adjusted(-2, -2, 2, 2);
}

void StagePicture::drawBeam(QPainter& painter, const QRectF& area, StagePosition at,
                            const FixtureLook& look) const {
    if (!look.beam)
        return;
    const QPointF centre = iconRect(area, at).center();
    // Linear in the reach: 0 gives 0.7 icons, 0.5 gives 1.85 and 1 gives 3.0. A reach above 1
    // would leave the rectangle that extent reports; LookOf caps it at 1.
    const double length = icon_ * (kShortestBeam + (kLongestBeam - kShortestBeam) * look.beamReach);
    const double angle = look.beamAngle * kPi / 180.0;
    const auto towards = [&](double a, double r) {
        // Angle 0 points down the picture, to the audience; positive angles turn to the right.
        return QPointF(centre.x() + r * std::sin(a), centre.y() + r * std::cos(a));
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.brightness <= 0.0f) {
        // A dark head still shows where it points.
        painter.setPen(QPen(kOutline, 1.0, Qt::DotLine));
        painter.drawLine(centre, towards(angle, icon_ * 0.9));
        painter.restore();
        return;
    }
    const double half = kBeamHalfWidthDegrees * kPi / 180.0;
    QPolygonF cone;
    cone << centre;
    // Seven points 3 degrees apart, from 9 degrees left of the beam's direction to 9 degrees
    // right, round off the far end. Each lies exactly `length` from the centre.
    for (int step = 0; step <= 6; ++step)
        cone << towards(angle - half + 2 * half * step / 6.0, length);
    QColor shine = Shine(look);
    // Partly transparent, so the floor and other beams show through where they overlap.
    shine.setAlpha(170);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    painter.drawPolygon(cone);
    painter.restore();
}

void StagePicture::drawFixture(QPainter& painter, const QRectF& area, StagePosition at,
                               const StageFixture& fixture, const FixtureLook& look) const {
    const QRectF icon = iconRect(area, at);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kOutline, 1.0));
    painter.setBrush(Shine(look));
    switch (fixture.kind) {
        case FixtureKind::Unknown:
            painter.drawRoundedRect(icon.adjusted(2, 2, -2, -2), unit_ / 4, unit_ / 4);
            break;
        case FixtureKind::Light:
            painter.drawEllipse(icon.adjusted(1, 1, -1, -1));
            break;
        case FixtureKind::MovingHead: {
            // The yoke around the head.
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(icon.adjusted(1, 1, -1, -1), unit_ / 3, unit_ / 3);
            // Drawing the yoke cleared the brush, so the head's fill has to be set again.
            painter.setBrush(Shine(look));
            const double inset = icon_ * 0.18;
            painter.drawEllipse(icon.adjusted(inset, inset, -inset, -inset));
            break;
        }
    }
    if (look.strobing) {
        // A strobing light wears a dashed ring, so a dark moment reads as a flash.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kLabel, 1.0, Qt::DashLine));
        painter.drawEllipse(icon.adjusted(-3, -3, 3, 3));
    }
    painter.setFont(font_);
    painter.setPen(kLabel);
    const QFontMetricsF metrics(font_);
    const QString text =
        QString::fromStdString(fixture.name) + QStringLiteral(" (%1)").arg(fixture.firstAddress);
    const QRectF label(icon.center().x() - 2.5 * icon_, icon.bottom() + 0.2 * unit_, 5 * icon_,
                       1.2 * unit_);
    // A name wider than five icons is cut with an ellipsis at its right end, which can take the
    // address with it.
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(text, Qt::ElideRight, label.width()));
    painter.restore();
}

QImage StagePicture::render(QSize size, double pixelRatio, const StageModel& model,
                            const StagePositions& positions) const {
    // The image has size times pixelRatio real pixels, but once the ratio is set the painter works
    // in units of `size`. At ratio 2, a size of 400 x 300 gives 800 x 600 pixels and the drawing
    // code still sees 400 x 300.
    QImage image(size * pixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    // Has to come first: a new QImage holds undefined pixels, and this fills the area.
    drawStage(painter, area);
    const std::vector<StageFixture>& fixtures = model.fixtures();
    // Two passes, because a single one would let a later fixture's beam cover an earlier fixture's
    // icon. Index k means the same fixture in fixtures(), looks() and position().
    for (std::size_t k = 0; k < fixtures.size(); ++k)
        drawBeam(painter, area, model.position(k, positions), model.looks()[k]);
    for (std::size_t k = 0; k < fixtures.size(); ++k)
        drawFixture(painter, area, model.position(k, positions), fixtures[k], model.looks()[k]);
    return image;
}

}  // namespace tarvolin
