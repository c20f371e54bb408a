#pragma once

#include "core_bridge/markdown_records.h"
#include "editor/highlight_node_style.h"

#include <QHash>
#include <QTextCharFormat>
#include <optional>

namespace mirt::editor {

// One Markdown highlight theme: a style entry per node kind.
class HighlightTextStyleConfig final {
public:
    std::optional<double> fontSize;
    std::optional<double> lineHeight;
    QHash<int, HighlightNodeStyle> nodeStyles;

    // Kinds that take the monospace face when their entry names no family of its own.
    [[nodiscard]] static bool isMonospaceKind(core_bridge::MdNodeType kind);

    // The style after `kind` is applied over `accumulated`, or none when the kind adds nothing.
    [[nodiscard]] std::optional<QTextCharFormat>
    mergeHighlightStyle(const std::optional<QTextCharFormat>& accumulated,
                        core_bridge::MdNodeType kind) const;
};

} // namespace mirt::editor
