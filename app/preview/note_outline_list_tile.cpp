/*
 * Paints one outline row by hand and reports a left click on it. The active flag comes from the
 * owner and the hover flag from the enter and leave events; both only request a repaint, and
 * paintEvent() reads them together with the current theme.
 */
#include "preview/note_outline_list_tile.h"

#include "ui_kit/app_theme_notifier.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace mirt::preview {

// Levels outside 1 to 6 are clamped, which bounds the indent to 0 to 80 pixels. The tooltip
// carries the full title because the painted one may be cut.
NoteOutlineListTile::NoteOutlineListTile(int level, QString title, bool isActive,
                                         std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_level(std::clamp(level, 1, 6)), m_title(std::move(title)),
      m_active(isActive), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("NoteOutlineListTile"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_title);
    setToolTip(m_title);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NoteOutlineListTile::setActive(bool active)
{
    // The list calls this for each row on every update; only rows whose mark changes repaint.
    if (m_active == active)
        return;
    m_active = active;
    update();
}

QSize NoteOutlineListTile::sizeHint() const
{
    return {160, kHeight};
}

void NoteOutlineListTile::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Level 3 gives 32 pixels. The tint starts there too, while the whole width stays clickable.
    const int indent = (m_level - 1) * kIndentPerLevel;
    const QRectF box = QRectF(rect()).adjusted(indent, 0, 0, 0);
    if (m_active || m_hovered) {
        // The active tint wins over the hover tint when both apply.
        QColor fill = m_active ? theme.scheme.primaryContainer : theme.scheme.onSurface;
        fill.setAlphaF(m_active ? 0.5 : 0.06);
        QPainterPath path;
        path.addRoundedRect(box, kRadius, kRadius);
        painter.fillPath(path, fill);
    }
    QFont font = theme.font(ui_kit::AppTextRole::bodyMedium);
    font.setWeight(m_active ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(m_active ? theme.scheme.primary : theme.scheme.onSurface);
    const QRectF textBox = box.adjusted(kPaddingH, 0, -kPaddingH, 0);
    // Measured after setFont(), since the semi-bold active title is wider. In a 240 pixel row at
    // level 3, the text gets 240 - 32 - 16 = 192 pixels.
    const QString shown = painter.fontMetrics().elidedText(m_title, Qt::ElideRight,
                                                           int(textBox.width()));
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

void NoteOutlineListTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the row and released outside chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        const auto onTap = m_onTap; // the tap may rebuild the list and delete this row
        onTap();
        // Leaves without the base handler, which would run on a row that may be gone.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void NoteOutlineListTile::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void NoteOutlineListTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace mirt::preview
