/*
 * Lets overlays find the layer to draw in. A scope is a widget carrying a dynamic property, so
 * lookup walks up the parents testing for it, and a foreign widget can serve once marked. The
 * scope sizes its child by hand, without a layout.
 */
#include "ui_kit/overlay_portal_scope.h"

#include <QResizeEvent>
#include <QVariant>

namespace mirt::ui_kit {

namespace {
constexpr const char* kScopeProperty = "mirtOverlayPortalScope";
}

OverlayPortalScope::OverlayPortalScope(QWidget* child, QWidget* parent)
    : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("OverlayPortalScope"));
    mark(this);
    if (m_child) {
        // setParent() hides a widget, so show() has to follow it.
        m_child->setParent(this);
        m_child->setGeometry(rect());
        m_child->show();
    }
}

void OverlayPortalScope::mark(QWidget* widget)
{
    widget->setProperty(kScopeProperty, true);
}

bool OverlayPortalScope::isScope(const QWidget* widget)
{
    return widget != nullptr && widget->property(kScopeProperty).toBool();
}

QWidget* OverlayPortalScope::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (isScope(w))
            return const_cast<QWidget*>(w);
    }
    return nullptr;
}

QSize OverlayPortalScope::sizeHint() const
{
    // m_child turns null when the child is destroyed; the base hint then applies.
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

QSize OverlayPortalScope::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QWidget::minimumSizeHint();
}

void OverlayPortalScope::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

} // namespace mirt::ui_kit
