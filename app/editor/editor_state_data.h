#pragma once

#include "core_bridge/markdown_records.h"
#include "editor/markdown_heading.h"

#include <QList>
#include <optional>

namespace mirt::editor {

// The small editor view state that other views of one host screen read: headings and syntax
// nodes at the caret from the highlighter, the first painted line's offset, the narrow
// properties drawer, and one-shot caret requests. No value equality: every replacement is a
// change for its watchers.
struct EditorStateData {
    bool dispatchScrollIntoView = false;
    QList<MarkdownHeading> headingItems;
    std::optional<int> cursorOffset;
    std::optional<int> viewportTopOffset;
    QList<core_bridge::AstTag> ancestorTags;
    bool isPropertiesDrawerOpen = false;

    struct Changes {
        std::optional<QList<core_bridge::AstTag>> ancestorTags;
        std::optional<int> cursorOffset;
        std::optional<bool> dispatchScrollIntoView;
        std::optional<QList<MarkdownHeading>> headingItems;
        std::optional<bool> isPropertiesDrawerOpen;
        std::optional<int> viewportTopOffset;
    };
    // Each given value replaces its field; an absent one keeps it (a field never goes back to
    // none through a copy).
    [[nodiscard]] EditorStateData copyWith(const Changes& changes) const;
};

} // namespace mirt::editor
