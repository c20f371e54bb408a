#pragma once

#include "editor_tools/toolbar/formatting_toolbar_items.h"

#include <QColor>
#include <QIcon>
#include <QString>

namespace mirt::editor_tools {

// The SVG drawings of the formatting row's caret tools (24 by 24 view box, painted with "currentColor"),
// rendered at 20 logical pixels in a tint.
class FormattingToolbarIcons final {
public:
    static constexpr int kIconSize = 20;

    FormattingToolbarIcons() = delete;

    [[nodiscard]] static QString contextSvg(FormattingContextIcon icon);
    // `svg` with "currentColor" replaced by `tint`, at 1x and 2x.
    [[nodiscard]] static QIcon render(const QString& svg, const QColor& tint, int size = kIconSize);
};

} // namespace mirt::editor_tools
