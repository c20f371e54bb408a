#pragma once

#include <QColor>
#include <QFont>
#include <optional>

namespace mirt::engine {

// The base text style of an editor: the font, the row height factor and the text colour.
struct CodeTextStyle final {
    QFont font;
    // Row height as a multiple of the font's pixel size; 0 uses the font's own line spacing.
    double height = 0;
    std::optional<QColor> color;

    // Font and height decide the layout; the colour only the painting.
    [[nodiscard]] bool layoutEquals(const CodeTextStyle& other) const
    {
        return font == other.font && height == other.height;
    }
    [[nodiscard]] bool operator==(const CodeTextStyle& other) const
    {
        return layoutEquals(other) && color == other.color;
    }
};

} // namespace mirt::engine
