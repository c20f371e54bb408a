#pragma once

#include "editor_engine/model/code_line_options.h"
#include "editor_engine/model/delete_backward_range.h"
#include "editor_engine/model/new_line_context.h"
#include "editor_engine/model/new_line_result.h"

#include <optional>

namespace mirt::editor {

// The note's answers to the engine's editing hooks. Enter follows the Markdown new-line rule
// and remembers the list prefix it wrote, so that an immediate Backspace inside that prefix
// removes all of it in one step; any other edit forgets the prefix, caret moves keep it.
class MarkdownEditingRules final {
public:
    struct PendingPrefix {
        int prefixLength = 0;
        int lineIndex = 0;
        int startColumn = 0;
        bool operator==(const PendingPrefix&) const = default;
    };

    [[nodiscard]] engine::NewLineResult onNewLine(const engine::NewLineContext& context);
    [[nodiscard]] std::optional<engine::DeleteBackwardRange> onDeleteBackward(int lineIndex,
                                                                              int column);
    void onEdit() { m_pendingPrefix.reset(); }
    void reset() { m_pendingPrefix.reset(); }

    [[nodiscard]] const std::optional<PendingPrefix>& pendingPrefix() const
    {
        return m_pendingPrefix;
    }

private:
    std::optional<PendingPrefix> m_pendingPrefix;
};

} // namespace mirt::editor
