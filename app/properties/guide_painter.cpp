/*
 * Draws the vertical indent guides of one row: paint asks lineOffsets for the column centres and
 * shifts them into the given area.
 */
#include "properties/guide_painter.h"

#include <QPainter>
#include <vector>

namespace mirt::properties {

std::vector<double> GuidePainter::lineOffsets() const
{
    std::vector<double> offsets;
    for (int i = 0; i < depth; ++i) {
        offsets.push_back(i * columnWidth + columnWidth / 2);
    }
    return offsets;
}

void GuidePainter::paint(QPainter& painter, const QRectF& area) const
{
    if (depth <= 0 || area.height() <= 0) {
        return;
    }
    painter.save();
    painter.setPen(QPen(color, 1));
    for (const double x : lineOffsets()) {
        // Snapping to a half pixel centres the 1-pixel pen on one pixel column: 27.3 becomes 27.5.
        const double at = std::floor(area.left() + x) + 0.5;
        painter.drawLine(QPointF(at, area.top()), QPointF(at, area.bottom()));
    }
    painter.restore();
}

} // namespace mirt::properties
