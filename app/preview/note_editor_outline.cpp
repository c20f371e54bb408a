/*
 * Fills the outline from the editor state's headings, picks the row to mark and scrolls the list
 * to it. A change of the state runs rebuild(), which hands the rows to the list and then arranges
 * the scroll: on the next turn of the event loop for the first one, after 250 quiet milliseconds
 * for later ones. Taps go the other way, from the list through tapRow() into the editor state.
 * That state is held weakly, so rebuild(), scrollTo() and tapRow() check it before use.
 */
#include "preview/note_editor_outline.h"

#include "editor/editor_state_notifier.h"
#include "preview/note_outline_list.h"
#include "ui_kit/drawer_helper.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcEditorOutline, "mirt.preview.editor_outline")

namespace mirt::preview {

// Expects the headings in document order, since "next" is simply the following index. With
// headings at 0, 40 and 90, a top of 50 keeps index 1 and returns the heading at 90; a top of 95
// keeps index 2, the last, and returns it.
std::optional<editor::MarkdownHeading>
NoteEditorOutline::findNearestHeading(const QList<editor::MarkdownHeading>& headings, int top)
{
    if (headings.isEmpty())
        return std::nullopt;
    std::optional<int> kept;
    for (int i = 0; i < headings.size(); ++i) {
        const int start = headings.at(i).startOffset;
        // The strict comparison keeps the earlier of two headings with the same offset.
        if (start <= top && (!kept || start > headings.at(*kept).startOffset))
            kept = i;
    }
    if (!kept)
        return headings.first();
    if (*kept == headings.size() - 1)
        return headings.at(*kept);
    // The heading line itself at the top: its section is read, the next heading is coming.
    return headings.at(*kept + 1);
}

std::optional<int>
NoteEditorOutline::indexOfNearestHeading(const QList<editor::MarkdownHeading>& headings, int top)
{
    const std::optional<editor::MarkdownHeading> nearest = findNearestHeading(headings, top);
    if (!nearest)
        return std::nullopt;
    // Searches by equality, so among headings that compare equal the first one's index comes back.
    const qsizetype index = headings.indexOf(*nearest);
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

NoteEditorOutline::NoteEditorOutline(editor::EditorStateNotifier& editorState,
                                     std::function<void()> onHeadingChosen, QWidget* parent)
    : QWidget(parent), m_editorState(&editorState), m_onHeadingChosen(std::move(onHeadingChosen))
{
    setObjectName(QStringLiteral("NoteEditorOutline"));
    QPointer<NoteEditorOutline> guard(this);
    m_list = new NoteOutlineList([guard](int index) {
        if (guard)
            guard->tapRow(index);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list);
    m_scrollDebounce.setSingleShot(true);
    m_scrollDebounce.setInterval(kScrollDebounceMs);
    connect(&editorState, &platform::NotifierBase::changed, this, &NoteEditorOutline::rebuild);
    // The signal reports later changes only; this call shows the headings the state already has.
    rebuild();
}

NoteEditorOutline::~NoteEditorOutline()
{
    m_scrollDebounce.stop();
}

void NoteEditorOutline::rebuild()
{
    if (!m_editorState)
        return;
    const editor::EditorStateData& data = m_editorState->state();
    const QList<editor::MarkdownHeading>& headings = data.headingItems;
    const std::optional<int> top = data.viewportTopOffset;
    const std::optional<int> nearest =
        top && !headings.isEmpty() ? indexOfNearestHeading(headings, *top) : std::nullopt;
    // A known viewport position decides the mark; the tapped row counts only without one.
    m_highlighted = top && !headings.isEmpty() ? nearest : m_tappedIndex;
    QList<NoteOutlineList::Row> rows;
    for (const editor::MarkdownHeading& heading : headings)
        rows.append({heading.level, heading.text});
    m_list->setRows(rows, m_highlighted);

    const int count = int(headings.size());
    // Another number of headings makes the next scroll an initial one again; edits that keep the
    // number do not.
    if (m_lastHeadingCount != count) {
        m_lastHeadingCount = count;
        m_initialScrollDone = false;
        m_initialScrollScheduled = false;
    }
    if (!top || headings.isEmpty() || !nearest)
        return;
    QPointer<NoteEditorOutline> guard(this);
    const int index = *nearest;
    // The first scroll skips the debounce and stops a pending one, which could otherwise move the
    // list again with an older index.
    if (!m_initialScrollScheduled && (!m_lastViewportTopOffset || !m_initialScrollDone)) {
        m_lastViewportTopOffset = top;
        m_initialScrollScheduled = true;
        m_scrollDebounce.stop();
        QTimer::singleShot(0, this, [guard, index, count] {
            if (!guard)
                return;
            guard->m_initialScrollScheduled = false;
            guard->scrollTo(index, count);
        });
        return;
    }
    if (top != m_lastViewportTopOffset) {
        m_lastViewportTopOffset = top;
        // Each connection captures its own index and count. Without dropping the earlier one, a
        // single timeout would run every scroll gathered so far.
        m_scrollDebounce.disconnect(this);
        connect(&m_scrollDebounce, &QTimer::timeout, this,
                [this, index, count] { scrollTo(index, count); });
        m_scrollDebounce.start();
    }
}

void NoteEditorOutline::scrollTo(int index, int headingCount)
{
    // The index was captured when the scroll was scheduled, and the headings may have become fewer
    // since. Returning here leaves m_initialScrollDone unset, so the next rebuild can try again.
    if (!m_editorState || index < 0 || index >= headingCount ||
        index >= m_editorState->state().headingItems.size())
        return;
    const editor::MarkdownHeading& heading = m_editorState->state().headingItems.at(index);
    qCDebug(lcEditorOutline).noquote()
        << QStringLiteral("[Outline] 滚动到标题: index=%1, level=%2, text=%3, startOffset=%4")
               .arg(index)
               .arg(heading.level)
               .arg(heading.text)
               .arg(heading.startOffset);
    m_list->scrollToRow(index, NoteOutlineList::Placement::top);
    m_initialScrollDone = true;
}

void NoteEditorOutline::tapRow(int index)
{
    if (!m_editorState || index < 0 || index >= m_editorState->state().headingItems.size())
        return;
    m_tappedIndex = index;
    const int offset = m_editorState->state().headingItems.at(index).startOffset;
    m_editorState->setCursorAndScroll(offset);
    // Shows the tapped row as marked even if the state reports no change.
    rebuild();
    QPointer<NoteEditorOutline> guard(this);
    // Deferred because the tap arrives from inside a row's mouse handler, and the callback may
    // close the panel this widget sits in.
    QTimer::singleShot(0, this, [guard] {
        if (!guard)
            return;
        if (guard->m_onHeadingChosen)
            guard->m_onHeadingChosen();
        else
            ui_kit::DrawerHelper::closeDrawerDelayed(guard, true, true);
    });
}

} // namespace mirt::preview
