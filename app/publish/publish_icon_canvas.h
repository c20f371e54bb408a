#pragma once

#include <QColor>
#include <QPixmap>
#include <functional>

class QPainter;

namespace mirt::publish {

// The drawing surface the publishing icons share: a transparent square on a 24-unit grid,
// antialiased, with a 2-unit round-capped pen in the icon's colour and no brush.
class PublishIconCanvas final {
public:
    [[nodiscard]] static QPixmap paint(const QColor& color, int size, qreal ratio,
                                       const std::function<void(QPainter&)>& draw);
};

} // namespace mirt::publish
