/*
 * Scrolls the list around a row just far enough to show it whole. The owner reports each rebuild
 * to update, which compares it with the previous state; when a scroll is due, scheduleCheck defers
 * ensureVisible, which measures the row against the viewport and moves the vertical bar. A first
 * build that is already highlighted scrolls only if the gate grants it.
 */
#include "ui_kit/scroll_selected_into_view.h"

#include "platform/deferred.h"
#include "ui_kit/list_keyboard_selection_scroll_gate.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace mirt::ui_kit {

namespace {

QAbstractScrollArea* enclosingList(const QWidget* row)
{
    for (QWidget* w = row->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    }
    return nullptr;
}

} // namespace

ScrollSelectedIntoView::ScrollSelectedIntoView(QWidget* row, ListKeyboardSelectionScrollGate* gate)
    : QObject(row), m_row(row), m_gate(gate)
{}

// Both flags are stored before the early return, so a row highlighted while disabled does not
// scroll later just because `enabled` turns true.
void ScrollSelectedIntoView::update(bool isSelected, bool enabled)
{
    const bool first = !m_built;
    m_built = true;
    const bool became = !m_wasSelected && isSelected;
    m_wasSelected = isSelected;
    if (!isSelected || !enabled)
        return;
    if (first) {
        if (m_gate != nullptr && m_gate->consume())
            scheduleCheck();
        return;
    }
    if (became)
        scheduleCheck();
}

void ScrollSelectedIntoView::scheduleCheck()
{
    // After the owner's layout has settled.
    platform::defer(this, [this] {
        if (m_row)
            ensureVisible(m_row);
    });
}

void ScrollSelectedIntoView::ensureVisible(QWidget* row)
{
    QAbstractScrollArea* area = enclosingList(row);
    if (area == nullptr || row->height() <= 0)
        return;
    QWidget* viewport = area->viewport();
    QScrollBar* bar = area->verticalScrollBar();
    const int top = row->mapTo(viewport, QPoint(0, 0)).y();
    const int bottom = top + row->height();
    if (top >= 0 && bottom <= viewport->height())
        return;
    // In a 300 pixel viewport, a row from 280 to 320 adds 320 - 300 = 20 to the bar; a row whose
    // top is at -15 takes 15 off.
    if (top >= 0)
        bar->setValue(bar->value() + bottom - viewport->height());
    else
        bar->setValue(bar->value() + top);
}

void jumpListScrollToBoundary(QAbstractScrollArea* area, bool toStart)
{
    if (area == nullptr)
        return;
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(toStart ? bar->minimum() : bar->maximum());
}

} // namespace mirt::ui_kit
