#include "ui_kit/desktop_sidebar_item_row.h"

#include <cmath>

namespace mirt::ui_kit {

namespace {

// A fixed-size icon view has no size hint of its own; its size says what it wants.
QSize preferredSize(const QWidget* w)
{
    const QSize hint = w->sizeHint();
    return hint.isValid() ? hint.expandedTo(w->minimumSize()) : w->size();
}

} // namespace

DesktopSidebarItemRow::DesktopSidebarItemRow(QWidget* icon, QWidget* label, double gap,
                                             double minLabelWidth, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_label(label), m_gap(gap), m_minLabelWidth(minLabelWidth)
{
    setObjectName(QStringLiteral("DesktopSidebarItemRow"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    for (QWidget* w : {icon, label}) {
        if (w)
            w->setParent(this);
    }
}

QSize DesktopSidebarItemRow::sizeHint() const
{
    const QSize iconSize = m_icon ? preferredSize(m_icon) : QSize();
    const QSize labelSize = m_label ? preferredSize(m_label) : QSize();
    return QSize(iconSize.width() + int(std::lround(m_gap)) + labelSize.width(),
                 std::max(iconSize.height(), labelSize.height()));
}

QSize DesktopSidebarItemRow::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void DesktopSidebarItemRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void DesktopSidebarItemRow::place()
{
    const int h = height();
    int x = 0;
    if (m_icon) {
        const QSize iconSize = preferredSize(m_icon);
        // Narrower than the icon, it is clipped at the row's edge (children never draw outside
        // their parent).
        m_icon->setGeometry(0, (h - iconSize.height()) / 2, iconSize.width(), iconSize.height());
        x = iconSize.width();
    }
    if (!m_label)
        return;
    if (!isLabelShown()) {
        m_label->hide();
        return;
    }
    const int left = x + int(std::lround(m_gap));
    m_label->setGeometry(left, 0, std::max(0, width() - left), h);
    m_label->show();
}

} // namespace mirt::ui_kit
