/*
 * Watches presses across the whole application and calls back when one lands on a widget whose
 * nearest marked ancestor carries another group id, or on one with no marked ancestor. The filter
 * returns false on every path, so the press still reaches its receiver.
 */
#include "spaces/tag_input_tap_group.h"

#include <QApplication>
#include <QInputEvent>
#include <QWidget>

namespace mirt::spaces {

namespace {

bool isPressEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::TouchBegin || type == QEvent::TabletPress;
}

} // namespace

TagInputTapGroup::TagInputTapGroup(quintptr groupId, std::function<void()> onOutsidePress,
                                   QObject* parent)
    : QObject(parent), m_groupId(groupId), m_onOutsidePress(std::move(onOutsidePress))
{
    qApp->installEventFilter(this);
}

TagInputTapGroup::~TagInputTapGroup()
{
    // The application object may already be gone when a late-destroyed group gets here.
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

void TagInputTapGroup::mark(QWidget* widget, quintptr groupId)
{
    if (widget != nullptr)
        widget->setProperty(kProperty, QVariant::fromValue<qulonglong>(groupId));
}

quintptr TagInputTapGroup::groupOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant value = w->property(kProperty);
        if (value.isValid())
            return quintptr(value.toULongLong());
    }
    return 0;
}

bool TagInputTapGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_enabled || !isPressEvent(event->type()) || !watched->isWidgetType())
        return false;
    const quint64 timestamp = static_cast<QInputEvent*>(event)->timestamp();
    // The address alone would not do: a later press can be allocated where an earlier one stood,
    // and the timestamp tells them apart.
    if (event == m_lastPress && timestamp == m_lastTimestamp)
        return false;
    m_lastPress = event;
    m_lastTimestamp = timestamp;
    if (groupOf(static_cast<QWidget*>(watched)) != m_groupId && m_onOutsidePress)
        m_onOutsidePress();
    return false;
}

} // namespace mirt::spaces
