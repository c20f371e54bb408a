#pragma once

#include <QFont>
#include <cmath>

namespace mirt::ui_kit {

// `font` at `factor` of its size, whether the theme sized it in pixels or in points.
[[nodiscard]] inline QFont scaledFont(QFont font, double factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

} // namespace mirt::ui_kit
