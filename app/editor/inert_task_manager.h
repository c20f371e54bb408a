#pragma once

#include "commands/task_manager.h"

namespace mirt::editor {

// Until the caret's task context is read from the syntax nodes, the editor reports no task
// item at the caret and toggles nothing; the task commands stay disabled.
class InertTaskManager final : public commands::TaskManager {
public:
    [[nodiscard]] commands::TaskState
    calculateTaskState(const QList<core_bridge::AstTag>&) const override
    {
        return {};
    }
    void toggleTaskListMarker(const QList<core_bridge::AstTag>&, bool) override {}
};

} // namespace mirt::editor
