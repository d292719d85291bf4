// Where "Windows Layout" → "Default" (and a first run) puts the windows: computed from their real
// sizes and the screen's available room, so that they stand side by side instead of covering
// each other's titles and labels whatever the font and the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace tarvolin {

// Places frames of the given sizes in `area`, in order: each at the first spot (top to bottom,
// then left to right) beside or below the frames placed before where it stays inside `area` and
// covers none of them; a frame without such a spot goes where it covers the least. Returns the
// frames' top-left corners.
std::vector<QPoint> PlaceWithoutOverlap(const std::vector<QSize>& frames, const QRect& area);

// The top-left corner PlaceWithoutOverlap gives a frame of `size` placed after the frames
// `placed`: a window opened later goes beside those already on the screen.
QPoint PlaceBeside(const QSize& size, const std::vector<QRect>& placed, const QRect& area);

}  // namespace tarvolin
