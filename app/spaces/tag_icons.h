#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace mirt::spaces {

// The tag glyphs of the spaces screens, drawn as paths so they take any colour and size: a
// tag, and a tag crossed out (clearing the tag filter).
class TagIcons final {
public:
    static void paintTag(QPainter& painter, const QRectF& rect, const QColor& color);
    static void paintTagOff(QPainter& painter, const QRectF& rect, const QColor& color);
    // A crisp button icon at 1x and 2x.
    [[nodiscard]] static QIcon icon(bool crossedOut, const QColor& color, int size = 20);
};

} // namespace mirt::spaces
