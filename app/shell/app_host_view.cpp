/*
 * Manages two widgets, the built child and an optional replacement that takes its place. QPointer
 * makes either read as null once it is deleted. Geometry is set by hand from rect() whenever a
 * widget is added or the host is resized, and size hints come from whichever one shown() picks.
 */
#include "shell/app_host_view.h"

#include <QResizeEvent>

namespace mirt::shell {

// The builder runs before a derived class's members exist, so it must not use them.
AppHostView::AppHostView(const QString& name, ChildBuilder buildChild, QWidget* parent)
    : AppHostView(name, std::move(buildChild), DeferChild{}, parent)
{
    ensureChild();
}

AppHostView::AppHostView(const QString& name, ChildBuilder buildChild, DeferChild, QWidget* parent)
    : QWidget(parent), m_buildChild(std::move(buildChild))
{
    setObjectName(name);
}

QWidget* AppHostView::ensureChild()
{
    // If the builder gave null or the child was deleted, the next call builds again.
    if (!m_child && m_buildChild) {
        m_child = m_buildChild();
        if (m_child) {
            m_child->setParent(this);
            m_child->setGeometry(rect());
            m_child->setVisible(!m_replacement);
        }
    }
    return m_child;
}

void AppHostView::showInstead(QWidget* content)
{
    if (m_replacement && m_replacement != content)
        m_replacement->deleteLater();
    m_replacement = content;
    if (content != nullptr) {
        // setParent() hides a widget, so show() has to follow it.
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
    if (m_child)
        m_child->setVisible(content == nullptr);
    // The hints now come from another widget, so the parent's layout must ask again.
    updateGeometry();
}

QWidget* AppHostView::shown() const
{
    return m_replacement ? m_replacement.data() : m_child.data();
}

QSize AppHostView::sizeHint() const
{
    QWidget* content = shown();
    return content ? content->sizeHint() : QSize();
}

QSize AppHostView::minimumSizeHint() const
{
    QWidget* content = shown();
    return content ? content->minimumSizeHint() : QSize();
}

void AppHostView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The chain is deep; plain geometry instead of nested layouts keeps size queries linear.
    for (QWidget* content : {m_child.data(), m_replacement.data()}) {
        if (content)
            content->setGeometry(rect());
    }
}

} // namespace mirt::shell
