/*
 * Decides whether Tab, Shift-Tab or Enter belongs to a placeholder, and edits or moves through the
 * session if so. Each key first refreshes the session from the adapter's text, so that hole
 * offsets fit what is on screen, then matches the selection against the holes. A block hole, or no
 * hole at the selection, gives `ignored` and changes no text. Value changes take a shorter path
 * and only update the session's current hole.
 */
#include "editor_tools/templates/template_interaction_key_handler.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "editor_tools/templates/template_session_manager.h"

#include <algorithm>

namespace mirt::editor_tools {

QString toString(TabHoleContextKind kind)
{
    switch (kind) {
    case TabHoleContextKind::covered:
        return QStringLiteral("_TabHoleContextKind.covered");
    case TabHoleContextKind::atLeftSeparator:
        return QStringLiteral("_TabHoleContextKind.atLeftSeparator");
    case TabHoleContextKind::atRightSeparator:
        return QStringLiteral("_TabHoleContextKind.atRightSeparator");
    }
    return {};
}

std::optional<TemplateInteractionKeyHandler::TabContext>
TemplateInteractionKeyHandler::resolveTabHoleContext(const engine::TextSelection& selection) const
{
    // Exact coverage is tried over all holes first, so it wins over the caret positions tested
    // below.
    const QList<TemplateHole>& holes = m_session.state().holes;
    for (int i = 0; i < holes.size(); ++i) {
        if (TemplateSessionManager::selectionCoversHole(selection, holes[i]))
            return TabContext{holes[i], i, TabHoleContextKind::covered};
    }
    // A range that covers no hole exactly, or an unset selection with a negative offset, matches
    // nothing.
    if (!selection.isCollapsed() || selection.baseOffset < 0)
        return std::nullopt;
    const int caret = selection.baseOffset;
    // Start before end, so a caret between two adjacent tokens is after the first one.
    for (int i = 0; i < holes.size(); ++i) {
        // With tokens listed at 0..3 and 3..6, caret 3 meets the end of the first before the start
        // of the second is tried, so the result is index 0, atRightSeparator.
        if (holes[i].start == caret)
            return TabContext{holes[i], i, TabHoleContextKind::atLeftSeparator};
        if (holes[i].end == caret)
            return TabContext{holes[i], i, TabHoleContextKind::atRightSeparator};
    }
    return std::nullopt;
}

TemplateInteractionKeyHandler::Result
TemplateInteractionKeyHandler::handleTabNavigation(Adapter& adapter, bool forward)
{
    const QString text = adapter.text();
    m_session.refreshSessionFromText(text);
    if (m_session.state().holes.isEmpty())
        return Result::ignored;
    const std::optional<TabContext> context = resolveTabHoleContext(adapter.selection());
    // Tested before makeCurrent(), so an ignored key leaves the session's current hole as it was.
    if (!context || TemplateSessionManager::isBlockHole(context->hole, text))
        return Result::ignored;

    // next() and prev() are given no index, so the hole at the selection has to be current before
    // they run.
    m_session.makeCurrent(context->index);
    switch (context->kind) {
    case TabHoleContextKind::covered:
    // A caret just after a token counts as being on it: Tab leaves for the next hole, Shift-Tab
    // for the previous one.
    case TabHoleContextKind::atRightSeparator:
        if (forward)
            m_session.next(adapter);
        else
            m_session.prev(adapter);
        break;
    // Just before a token both directions do the same: they go to this token, not past it.
    case TabHoleContextKind::atLeftSeparator:
        m_session.jumpToHole(adapter, context->index);
        break;
    }
    return Result::handled;
}

TemplateInteractionKeyHandler::Result TemplateInteractionKeyHandler::handleEnter(Adapter& adapter)
{
    const QString text = adapter.text();
    m_session.refreshSessionFromText(text);
    // A copy, because the deletion below takes a hole by reference and refreshes the session while
    // it runs.
    const QList<TemplateHole> holes = m_session.state().holes;
    if (holes.isEmpty())
        return Result::ignored;
    const engine::TextSelection selection = adapter.selection();
    for (int i = 0; i < holes.size(); ++i) {
        // Only an exactly covered hole is filled by Enter; a caret beside a token is left to the
        // editor's new line.
        if (!TemplateSessionManager::selectionCoversHole(selection, holes[i]))
            continue;
        if (TemplateSessionManager::isBlockHole(holes[i], text))
            return Result::ignored;
        deleteHoleAndJumpToNext(adapter, holes[i], i);
        return Result::handled;
    }
    return Result::ignored;
}

void TemplateInteractionKeyHandler::deleteHoleAndJumpToNext(Adapter& adapter,
                                                            const TemplateHole& hole, int index)
{
    const QString text = adapter.text();
    const int length = int(text.size());
    const int start = std::clamp(hole.start, 0, length);
    const int end = std::clamp(hole.end, start, length);
    if (start >= end)
        return;

    const QList<TemplateHole> holes = m_session.state().holes;
    // The next hole is remembered by id, since removing this token shifts the offsets and indices
    // of those after it.
    std::optional<int64_t> nextId;
    if (holes.size() >= 2) {
        const QList<int> order = TemplateSessionManager::sortedHoleIndices(holes);
        const int position = int(order.indexOf(index));
        // Goes by position in the text and wraps round: with three holes, position 2 leads to (2 +
        // 1) % 3 = 0, the first.
        nextId = holes[order[(position + 1) % order.size()]].id;
    }

    // Removing the token, moving on and possibly removing the last token all run inside one
    // operation, so a single undo reverts them together.
    adapter.runRevocableOp([&] {
        QString emptied = text;
        emptied.remove(start, end - start);
        adapter.setValue(
            {emptied, engine::TextSelection::collapsed(start), engine::TextRange::empty()});
        // Offsets must be read again from the text as the adapter now holds it before another hole
        // is looked up.
        m_session.refreshSessionFromText(adapter.text());
        // With no other hole the caret stays where the token was; the same happens if the next one
        // is not found after the refresh.
        if (!nextId)
            return;
        const QList<TemplateHole> left = m_session.state().holes;
        const auto found = std::find_if(left.cbegin(), left.cend(),
                                        [&](const TemplateHole& h) { return h.id == *nextId; });
        if (found == left.cend())
            return;
        // Enter on the first token of "f(‹1›, ‹2›)" leaves "f(, ‹2›)" with the last token at 4..7;
        // it is removed too, giving "f(, )" with the caret at 4. A labelled "‹2:x›" would be kept
        // and jumped to.
        if (left.size() == 1 && !found->hasLabel) {
            // The last plain placeholder only marks where the caret goes next.
            const QString current = adapter.text();
            const int tokenStart = std::clamp(found->start, 0, int(current.size()));
            const int tokenEnd = std::clamp(found->end, tokenStart, int(current.size()));
            QString finished = current;
            finished.remove(tokenStart, tokenEnd - tokenStart);
            adapter.setValue({finished, engine::TextSelection::collapsed(tokenStart),
                              engine::TextRange::empty()});
            m_session.refreshSessionFromText(adapter.text());
            return;
        }
        // The index counts in the refreshed list, not in the one the key press started from.
        m_session.jumpToHole(adapter, int(found - left.cbegin()));
    });
}

void TemplateInteractionKeyHandler::onValueChanged(const engine::TextEditingValue& value)
{
    m_session.updateCurrentIndexFromSelection(value.selection);
}

} // namespace mirt::editor_tools
