#pragma once

#include "core_bridge/markdown_records.h"

#include <QList>
#include <optional>

namespace mirt::commands {

// Whether the caret stands in a task-list item, and whether that item is checked (none when
// the node carries no task data).
struct TaskState final {
    bool hasTask = false;
    std::optional<bool> checked;

    bool operator==(const TaskState&) const = default;
};

// The task-list item at the caret, read from the syntax nodes around it. The note editor
// implements it over its adapter.
class TaskManager {
public:
    virtual ~TaskManager() = default;

    [[nodiscard]] virtual TaskState
    calculateTaskState(const QList<core_bridge::AstTag>& ancestorTags) const = 0;
    // Writes "[x]" or "[ ]" over the marker under the caret as one undo step.
    virtual void toggleTaskListMarker(const QList<core_bridge::AstTag>& ancestorTags,
                                      bool checked) = 0;
};

} // namespace mirt::commands
