#pragma once

#include <QColor>
#include <QRectF>
#include <vector>

class QPainter;

namespace mirt::properties {

// The indent guides of one row: a 1-pixel vertical line through the centre of each ancestor's
// chevron column, so that consecutive rows join into continuous lines.
struct GuidePainter {
    int depth = 0;
    QColor color;
    double columnWidth = 0;

    void paint(QPainter& painter, const QRectF& area) const;
    // The x positions of the lines, relative to the area's left edge.
    [[nodiscard]] std::vector<double> lineOffsets() const;

    bool operator==(const GuidePainter&) const = default;
};

} // namespace mirt::properties
