#pragma once

#include "properties/guide_painter.h"

class QWidget;

namespace mirt::properties {

// Indentation of the rows: one chevron column per level.
class JsonTreeGuide final {
public:
    JsonTreeGuide() = delete;

    [[nodiscard]] static double guideWidth(const QWidget* context, int depth);
    // Where a row's content starts: its guides and its own chevron column.
    [[nodiscard]] static double rowContentLeftPadding(const QWidget* context, int depth);
    [[nodiscard]] static GuidePainter positionedGuide(const QWidget* context, int depth, const QColor& color);
};

} // namespace mirt::properties
