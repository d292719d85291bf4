#include "ui/default_window_layout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarvolin {

namespace {

std::int64_t overlapArea(const QRect& rect, const std::vector<QRect>& placed) {
    std::int64_t total = 0;
    for (const QRect& other : placed) {
        const QRect common = rect.intersected(other);
        if (!common.isEmpty()) {
            total += std::int64_t{common.width()} * common.height();
        }
    }
    return total;
}

}  // namespace

QPoint PlaceBeside(const QSize& size, const std::vector<QRect>& placed, const QRect& area) {
    // Candidate corners: the area's own, and right of or below every frame placed so far (also
    // at the area's left edge, which starts a new row).
    std::vector<QPoint> candidates{area.topLeft()};
    for (const QRect& r : placed) {
        candidates.emplace_back(r.right() + 1, r.top());
        candidates.emplace_back(r.left(), r.bottom() + 1);
        candidates.emplace_back(area.left(), r.bottom() + 1);
        candidates.emplace_back(r.right() + 1, area.top());
    }
    std::sort(candidates.begin(), candidates.end(), [](const QPoint& a, const QPoint& b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    QPoint best = area.topLeft();
    std::int64_t bestOverlap = std::numeric_limits<std::int64_t>::max();
    for (QPoint corner : candidates) {
        // A frame wider or taller than the room keeps to its left or top edge.
        corner.setX(std::clamp(corner.x(), area.left(),
                               std::max(area.left(), area.right() + 1 - size.width())));
        corner.setY(std::clamp(corner.y(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - size.height())));
        const std::int64_t overlap = overlapArea(QRect(corner, size), placed);
        if (overlap < bestOverlap) {
            best = corner;
            bestOverlap = overlap;
            if (overlap == 0) {
                break;
            }
        }
    }
    return best;
}

std::vector<QPoint> PlaceWithoutOverlap(const std::vector<QSize>& frames, const QRect& area) {
    std::vector<QRect> placed;
    std::vector<QPoint> corners;
    for (const QSize& size : frames) {
        const QPoint corner = PlaceBeside(size, placed, area);
        placed.emplace_back(corner, size);
        corners.push_back(corner);
    }
    return corners;
}

}  // namespace tarvolin
