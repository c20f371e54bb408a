/*
 * Hosts a scrolling list in a margin-free column and turns its scroll bar, wheel and leave events
 * into calls on the focus controller. A user scroll reaches onUserScroll, which tells the
 * controller and restarts m_idle; while that timer runs, changes of the scroll bar's value report
 * the row now under the mouse. When the timer fires, or a wheel event ends the scroll,
 * finishUserScroll passes on the item count, and a true answer from the controller runs the focus
 * callback.
 */
#include "ui_kit/desktop_overlay_picker_list_container.h"

#include "ui_kit/desktop_overlay_picker_row.h"
#include "ui_kit/picker_list_focus_controller.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace mirt::ui_kit {

DesktopOverlayPickerListContainer::DesktopOverlayPickerListContainer(
    PickerListFocusController* focusController, QAbstractScrollArea* list,
    std::function<int()> itemCount, std::function<void()> onFocusChanged, QWidget* parent)
    : QWidget(parent), m_controller(focusController), m_list(list),
      m_itemCount(std::move(itemCount)), m_onFocusChanged(std::move(onFocusChanged))
{
    setObjectName(QStringLiteral("DesktopOverlayPickerListContainer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list);

    m_idle.setSingleShot(true);
    m_idle.setInterval(kDefaultScrollIdleMs);
    connect(&m_idle, &QTimer::timeout, this, &DesktopOverlayPickerListContainer::finishUserScroll);
    // Only user actions trigger slider actions; jumps made by the picker itself do not.
    connect(list->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &DesktopOverlayPickerListContainer::onUserScroll);
    // Qt emits actionTriggered before valueChanged, so the timer already runs when a user scroll
    // moves the value. With the timer idle, the move was not a user scroll and no row is reported.
    connect(list->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] {
        if (m_idle.isActive())
            reportRowUnderPointer();
    });
    // The end phase is carried by the wheel event itself, which goes to the viewport, so the
    // filter sits there.
    list->viewport()->installEventFilter(this);
}

void DesktopOverlayPickerListContainer::onUserScroll()
{
    m_controller->onListUserScrollActivity();
    m_idle.start();
}

void DesktopOverlayPickerListContainer::finishUserScroll()
{
    // When the scroll is ended early, this keeps the pending timeout from ending it a second time.
    m_idle.stop();
    if (m_controller->onListUserScrollIdle(m_itemCount()) && m_onFocusChanged)
        m_onFocusChanged();
}

void DesktopOverlayPickerListContainer::reportRowUnderPointer()
{
    // Rows moving under a resting mouse count as the mouse entering them; the controller
    // defers that until the scroll ends.
    QWidget* viewport = m_list->viewport();
    const QPoint local = viewport->mapFromGlobal(QCursor::pos());
    if (!viewport->rect().contains(local))
        return;
    // childAt gives the deepest child it finds, so the search climbs through the parents until it
    // meets a row. Reaching the viewport means the mouse is over no row.
    for (QWidget* w = viewport->childAt(local); w != nullptr && w != viewport;
         w = w->parentWidget()) {
        if (auto* row = qobject_cast<DesktopOverlayPickerRow*>(w)) {
            m_controller->onPointerEnterRow(row->index(), m_itemCount());
            return;
        }
    }
}

bool DesktopOverlayPickerListContainer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // The finish is queued, so it runs after the viewport has handled this event.
        if (wheel->phase() == Qt::ScrollEnd) {
            // The scroll bar already reported the last movement; end the scroll now.
            if (m_idle.isActive())
                QMetaObject::invokeMethod(this, &DesktopOverlayPickerListContainer::finishUserScroll,
                                          Qt::QueuedConnection);
        }
    }
    // The base filter returns false, so the wheel event still reaches the viewport and scrolls it.
    return QWidget::eventFilter(watched, event);
}

void DesktopOverlayPickerListContainer::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The controller is asked first, so it learns of the exit even when no callback is set.
    if (m_controller->onListPointerExit() && m_onFocusChanged)
        m_onFocusChanged();
}

} // namespace mirt::ui_kit
