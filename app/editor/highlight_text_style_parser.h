#pragma once

#include "editor/highlight_text_style_config.h"

#include <QColor>
#include <QString>
#include <optional>

namespace YAML {
class Node;
}

namespace mirt::editor {

// Reads a Markdown highlight theme from YAML: `fontSize`, `lineHeight` and `highlights`, a
// mapping from node kind names (any letter case, "_" ignored) to entries.
class HighlightTextStyleParser final {
public:
    // Fails with std::runtime_error when the file is missing ("文件不存在: " and the path) or
    // unreadable, and as parseFromString does.
    [[nodiscard]] static HighlightTextStyleConfig parseFromFile(const QString& path);
    // An empty document is the empty theme; a root that is no mapping fails.
    [[nodiscard]] static HighlightTextStyleConfig parseFromString(const QString& text);
    // An integer is ARGB; a text is "#"-optional hex of 3 (doubled), 6 (opaque) or 8 digits.
    [[nodiscard]] static std::optional<QColor> parseColour(const YAML::Node& node);
};

} // namespace mirt::editor
