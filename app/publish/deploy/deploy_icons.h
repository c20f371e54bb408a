#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace mirt::publish {

// The marks only the deploy pages use, on the interface's 24-unit grid with round strokes.
class DeployIcons final {
public:
    enum class Kind { history, pauseCircle, errorCircle, checkCircleFilled };

    [[nodiscard]] static QIcon icon(Kind kind, const QColor& color, int size = 24);
    [[nodiscard]] static QPixmap pixmap(Kind kind, const QColor& color, int size, qreal ratio);
};

} // namespace mirt::publish
