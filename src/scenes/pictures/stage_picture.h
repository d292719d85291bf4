// The picture of the stage, as the Stage View shows it and the headless renderer writes it: the
// floor with its back truss, every patched fixture as an icon in the colour and brightness it
// shines with, moving heads with their beam. Sizes come from the font, places from the stage
// model's fractions of the drawing area.
//
// Qt Gui only (no widgets, no display): the desktop program's window and tarvolin-cli both draw
// with it, so a rendered preview looks as the live view does. One thread at a time.
#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSize>

#include "scenes/stage_model.h"

class QPainter;

namespace tarvolin {

class StagePicture {
public:
    explicit StagePicture(const QFont& font);

    // The drawing size the stage looks right at with this font.
    QSize preferredSize() const;
    // The icon's diameter.
    double iconSize() const { return icon_; }

    // The part that never changes while the patch and places stay: floor, truss and front edge.
    void drawStage(QPainter& painter, const QRectF& area) const;
    // The fixture's icon, centred on its place.
    QRectF iconRect(const QRectF& area, StagePosition at) const;
    // Everything drawing the fixture may touch: its icon, its label and, for a head, the longest
    // beam it can throw.
    QRectF extent(const QRectF& area, StagePosition at, FixtureKind kind) const;
    // Beams go under every icon: draw them first.
    void drawBeam(QPainter& painter, const QRectF& area, StagePosition at,
                  const FixtureLook& look) const;
    void drawFixture(QPainter& painter, const QRectF& area, StagePosition at,
                     const StageFixture& fixture, const FixtureLook& look) const;

    // The whole picture of the model's current looks, `size` device-independent pixels at
    // `pixelRatio`.
    QImage render(QSize size, double pixelRatio, const StageModel& model,
                  const StagePositions& positions) const;

private:
    QFont font_;
    double unit_;  // the font's line height
    double icon_;
};

}  // namespace tarvolin
