/*
 * Reads and rewrites the first task-list marker among the syntax nodes the caller passes in. The
 * marker's offsets are applied to the adapter's current text, so the nodes must describe that same
 * text.
 */
#include "editor_tools/task_manager.h"

#include "commands/code_line_editing_controller_adapter.h"

#include <algorithm>

namespace mirt::editor_tools {

namespace {

const core_bridge::AstTag* firstTaskMarker(const QList<core_bridge::AstTag>& ancestorTags)
{
    const auto found =
        std::find_if(ancestorTags.cbegin(), ancestorTags.cend(), [](const core_bridge::AstTag& t) {
            return t.tag == core_bridge::MdNodeType::taskListMarker;
        });
    // Points into the caller's list, so it is valid only while that list is unchanged.
    return found == ancestorTags.cend() ? nullptr : &*found;
}

} // namespace

commands::TaskState TaskManager::calculateTaskState(const AncestorTags& ancestorTags) const
{
    const core_bridge::AstTag* marker = firstTaskMarker(ancestorTags);
    if (!marker)
        return {false, std::nullopt};
    // A marker without task details still counts as a task; only its checked state is unknown.
    if (!marker->meta || !marker->meta->task)
        return {true, std::nullopt};
    return {true, marker->meta->task->checked};
}

void TaskManager::toggleTaskListMarker(const AncestorTags& ancestorTags, bool checked)
{
    const QString text = m_adapter.text();
    const core_bridge::AstTag* marker = firstTaskMarker(ancestorTags);
    if (text.isEmpty() || !marker)
        return;
    const int length = int(text.size());
    const int start = std::clamp(int(marker->start), 0, length);
    // Clamping to `start` turns reversed or outlying offsets into an empty range, which leaves the
    // note alone: in a text of 10 units, 12..15 becomes 10..10.
    const int end = std::clamp(int(marker->end), start, length);
    if (start >= end)
        return;
    // The caret keeps its offset: the marker keeps its length in practice.
    const int caret = m_adapter.selection().extentOffset;
    // With the marker at 2..5, ticking "- [ ] a" gives "- [x] a".
    const QString newText = text.left(start) +
                            (checked ? QStringLiteral("[x]") : QStringLiteral("[ ]")) +
                            text.mid(end);
    m_adapter.runRevocableOp([&] {
        m_adapter.setValue(
            {newText, engine::TextSelection::collapsed(caret), engine::TextRange::empty()});
    });
}

} // namespace mirt::editor_tools
