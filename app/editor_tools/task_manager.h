#pragma once

#include "commands/task_manager.h"

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
}

namespace mirt::editor_tools {

// The task-list item at the caret, read from the syntax nodes around the selection; ticks and
// unticks its marker as one undo step. Works through the editor's adapter alone.
class TaskManager final : public commands::TaskManager {
public:
    using AncestorTags = QList<core_bridge::AstTag>;

    explicit TaskManager(commands::CodeLineEditingControllerAdapter& contentAdapter)
        : m_adapter(contentAdapter)
    {}

    [[nodiscard]] commands::TaskState
    calculateTaskState(const AncestorTags& ancestorTags) const override;
    void toggleTaskListMarker(const AncestorTags& ancestorTags, bool checked) override;

private:
    commands::CodeLineEditingControllerAdapter& m_adapter;
};

} // namespace mirt::editor_tools
