#pragma once

#include <QString>

namespace mirt::editor {

// Why the editor is left: back to the note list from the narrow note page, or because the
// wide layout's editor takes the note over.
enum class EditorLeaveIntent { leaveToList, layoutHandoff };

[[nodiscard]] inline QString toString(EditorLeaveIntent intent)
{
    return intent == EditorLeaveIntent::leaveToList ? QStringLiteral("leaveToList")
                                                    : QStringLiteral("layoutHandoff");
}

} // namespace mirt::editor
