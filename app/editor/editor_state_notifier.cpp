/*
 * Publishes editor view state by replacing the whole value through copyWith. The three update
 * methods drop a value equal to the current one, so repeated reports from the editor wake no
 * watcher, while the drawer and caret setters publish on each call.
 */
#include "editor/editor_state_notifier.h"

namespace mirt::editor {

EditorStateNotifier::EditorStateNotifier(QObject* parent) : Notifier(EditorStateData{}, parent) {}

void EditorStateNotifier::updateViewportTopOffset(int offset)
{
    if (state().viewportTopOffset == offset)
        return;
    setState(state().copyWith({.viewportTopOffset = offset}));
}

void EditorStateNotifier::updateAncestorAstTags(const QList<core_bridge::AstTag>& tags)
{
    if (state().ancestorTags == tags)
        return;
    setState(state().copyWith({.ancestorTags = tags}));
}

void EditorStateNotifier::updateHeadingItems(const QList<MarkdownHeading>& headings)
{
    if (state().headingItems == headings)
        return;
    setState(state().copyWith({.headingItems = headings}));
}

void EditorStateNotifier::setPropertiesDrawerOpen(bool open)
{
    setState(state().copyWith({.isPropertiesDrawerOpen = open}));
}

void EditorStateNotifier::setCursorAndScroll(int offset)
{
    setState(state().copyWith({.cursorOffset = offset, .dispatchScrollIntoView = true}));
    // Clearing the flag makes a second request for the same offset visible as a new change.
    setState(state().copyWith({.dispatchScrollIntoView = false}));
}

} // namespace mirt::editor
