#pragma once

#include <QColor>
#include <QIcon>

namespace mirt::publish {

// The line icons only publishing uses, drawn like the interface's own set (24-unit grid,
// 2-unit round strokes).
class PublishIcons final {
public:
    enum class Kind { openInNew, palette, home, sweep, download, cloudUpload, document, moreVert };

    [[nodiscard]] static QIcon icon(Kind kind, const QColor& color, int size = 24);
    [[nodiscard]] static QPixmap pixmap(Kind kind, const QColor& color, int size, qreal ratio);
};

} // namespace mirt::publish
