#pragma once

#include <QColor>
#include <QIcon>

namespace mirt::publish {

// The line icons of the log viewer's header, menu and find bar that the interface's own set
// lacks, drawn on the same 24-unit grid with 2-unit round strokes.
class PublishLogIcons final {
public:
    enum class Kind { moreVert, wrapText, alignBottom, download, arrowUp, arrowDown, document };

    [[nodiscard]] static QIcon icon(Kind kind, const QColor& color, int size = 24);
    [[nodiscard]] static QPixmap pixmap(Kind kind, const QColor& color, int size, qreal ratio);
};

} // namespace mirt::publish
