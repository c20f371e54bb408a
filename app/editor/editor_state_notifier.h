#pragma once

#include "editor/editor_state_data.h"
#include "platform/notifier.h"

namespace mirt::editor {

// The editor view state of one host screen (the narrow note page or the editor screen). The
// editing model writes headings, syntax nodes and the viewport top; the content controller the
// drawer flag; the outline asks for caret moves.
class EditorStateNotifier final : public platform::Notifier<EditorStateData> {
    Q_OBJECT
public:
    explicit EditorStateNotifier(QObject* parent = nullptr);

    void updateViewportTopOffset(int offset);
    void updateAncestorAstTags(const QList<core_bridge::AstTag>& tags);
    void updateHeadingItems(const QList<MarkdownHeading>& headings);
    void setPropertiesDrawerOpen(bool open);
    // Watchers of each change see one copy asking to put the caret at `offset` and reveal it,
    // followed at once by the same copy with the request cleared.
    void setCursorAndScroll(int offset);
};

} // namespace mirt::editor
