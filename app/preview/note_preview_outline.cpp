/*
 * Rebuilds the heading list from the notifier's state, once in the constructor and again on each
 * change signal, then scrolls the active row into the middle. A tap runs the tap callback at once
 * and asks for the close afterwards.
 */
#include "preview/note_preview_outline.h"

#include "preview/note_outline_list.h"
#include "preview/preview_outline_notifier.h"

#include <QTimer>
#include <QVBoxLayout>

namespace mirt::preview {

NotePreviewOutline::NotePreviewOutline(PreviewOutlineNotifier& outline,
                                       std::function<void(int)> onItemTap,
                                       std::function<void()> onCloseRequested, QWidget* parent)
    : QWidget(parent), m_outline(&outline), m_onItemTap(std::move(onItemTap)),
      m_onCloseRequested(std::move(onCloseRequested))
{
    setObjectName(QStringLiteral("NotePreviewOutline"));
    QPointer<NotePreviewOutline> guard(this);
    m_list = new NoteOutlineList([guard](int index) {
        if (!guard)
            return;
        if (guard->m_onItemTap)
            guard->m_onItemTap(index);
        // The close waits for the next event-loop turn, so the drawer is not shut while the list
        // is still delivering the tap.
        QTimer::singleShot(0, guard, [guard] {
            if (guard && guard->m_onCloseRequested)
                guard->m_onCloseRequested();
        });
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list);
    connect(&outline, &platform::NotifierBase::changed, this, &NotePreviewOutline::rebuild);
    rebuild();
}

void NotePreviewOutline::rebuild()
{
    if (!m_outline)
        return;
    QList<NoteOutlineList::Row> rows;
    for (const PreviewOutlineItem& item : m_outline->state().items)
        rows.append({item.level, item.title});
    m_list->setRows(rows, m_outline->state().activeIndex);
    QPointer<NotePreviewOutline> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (guard)
            guard->keepActiveInView();
    });
}

void NotePreviewOutline::keepActiveInView()
{
    if (!m_outline)
        return;
    const std::optional<int> active = m_outline->state().activeIndex;
    // The index is checked against the current items: with three headings, index 3 scrolls
    // nothing. An index equal to the last one scrolled to is skipped too, so a rebuild under the
    // same heading asks for no second scroll.
    if (!active || *active >= m_outline->state().items.size() || active == m_lastScrolledIndex)
        return;
    m_lastScrolledIndex = active;
    m_list->scrollToRow(*active, NoteOutlineList::Placement::middle);
}

} // namespace mirt::preview
