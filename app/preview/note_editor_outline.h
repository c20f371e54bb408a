#pragma once

#include "editor/markdown_heading.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace mirt::editor {
class EditorStateNotifier;
}

namespace mirt::preview {

class NoteOutlineList;

// The editor's outline (the properties panel's Outline tab): the headings the editor's
// highlighter found, the one being read marked and kept at the top of the list. A tap puts the
// caret on the heading and scrolls the editor there.
class NoteEditorOutline final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollDebounceMs = 250;

    // `onHeadingChosen` (may be empty) runs after a heading was chosen.
    NoteEditorOutline(editor::EditorStateNotifier& editorState,
                      std::function<void()> onHeadingChosen, QWidget* parent = nullptr);
    ~NoteEditorOutline() override;

    // The heading the viewport top `top` is in: the next one after the last heading starting at
    // or before it, the first when none does, the last when that is the last. None for none.
    [[nodiscard]] static std::optional<editor::MarkdownHeading>
    findNearestHeading(const QList<editor::MarkdownHeading>& headings, int top);
    [[nodiscard]] static std::optional<int>
    indexOfNearestHeading(const QList<editor::MarkdownHeading>& headings, int top);

    [[nodiscard]] NoteOutlineList* list() const { return m_list; }
    [[nodiscard]] std::optional<int> highlightedIndex() const { return m_highlighted; }

    // A row was tapped (also what the list calls).
    void tapRow(int index);

private:
    void rebuild();
    void scrollTo(int index, int headingCount);

    QPointer<editor::EditorStateNotifier> m_editorState;
    std::function<void()> m_onHeadingChosen;
    NoteOutlineList* m_list;
    std::optional<int> m_tappedIndex;
    std::optional<int> m_highlighted;
    std::optional<int> m_lastViewportTopOffset;
    std::optional<int> m_lastHeadingCount;
    bool m_initialScrollScheduled = false;
    bool m_initialScrollDone = false;
    QTimer m_scrollDebounce;
};

} // namespace mirt::preview
