/*
 * Paints one picker choice by hand, taking theme, fonts and scale afresh in each paint. The frame
 * is common to both kinds; after it, paintEvent() either draws the centred dot and name and
 * returns, or goes on to the check box, label and preview. Selection and preview are plain state
 * pushed in through the setters, which request a repaint when the value differs.
 */
#include "properties/json_picker_option.h"

#include "properties/json_editor_theme.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace mirt::properties {

JsonPickerOption::JsonPickerOption(Kind kind, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void JsonPickerOption::setSelected(bool selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        update();
    }
}

void JsonPickerOption::setPreview(const QString& preview)
{
    if (preview != m_preview) {
        m_preview = preview;
        update();
    }
}

// Neither the text nor the preview enters the size, so setPreview() needs no new layout pass. At
// scale 1.5 with a font height of 16, the width is 60 and the height at least 16 + 30 = 46.
QSize JsonPickerOption::minimumSizeHint() const
{
    const JsonEditorTheme theme(this);
    const QFontMetricsF metrics(ui_kit::AppThemeNotifier::of(this).font(ui_kit::AppTextRole::labelSmall));
    const double height = std::max(theme.pickerControlMinHeight(), metrics.height() + 20 * theme.scale());
    return {static_cast<int>(std::lround(40 * theme.scale())), static_cast<int>(std::ceil(height))};
}

QSize JsonPickerOption::sizeHint() const
{
    return minimumSizeHint();
}

void JsonPickerOption::paintEvent(QPaintEvent*)
{
    const JsonEditorTheme theme(this);
    const ui_kit::AppTheme app = ui_kit::AppThemeNotifier::of(this);
    const double s = theme.scale();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide outline, which is centred on the path, inside the
    // widget: for a width of 40 the path runs from 0.5 to 39.5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = theme.scheme().surface;
    QColor border = theme.scheme().outlineVariant;
    if (m_selected) {
        fill = m_color;
        fill.setAlphaF(m_kind == Kind::type ? 0.15 : 0.12);
        border = m_color;
    }
    // Tested after selection, so a focused option shows the focus border while keeping its
    // selected fill.
    if (hasFocus()) {
        border = theme.scheme().primary;
    }
    QPainterPath path;
    path.addRoundedRect(frame, 7, 7);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);

    const QFont font = app.font(ui_kit::AppTextRole::labelSmall);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QColor textColor = isEnabled() ? theme.scheme().onSurface : theme.auxiliaryTextColor();
    if (m_kind == Kind::type) {
        const double dot = 7 * s;
        const double gap = 4 * s;
        const QRectF inner = QRectF(rect()).adjusted(6 * s, 0, -6 * s, 0);
        // At scale 1 and width 40, inner is 28 wide, which leaves 28 - 7 - 4 = 17 for the label.
        // The clamps to zero here and below cover widgets too narrow for dot and gap.
        const QString label = metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, inner.width() - dot - gap));
        const double total = dot + gap + metrics.horizontalAdvance(label);
        const double left = inner.left() + std::max(0.0, (inner.width() - total) / 2);
        const double centreY = rect().height() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(left, centreY - dot / 2, dot, dot));
        painter.setPen(textColor);
        painter.drawText(QRectF(left + dot + gap, 0, inner.right() - left - dot - gap, rect().height()),
                         Qt::AlignVCenter | Qt::AlignLeft, label);
        return;
    }
    const double pad = 10 * s;
    const double box = 18 * s;
    const QColor accent = m_selected ? m_color : theme.secondaryTextColor();
    const QRectF boxRect(pad, (rect().height() - box) / 2, box, box);
    painter.setPen(QPen(accent, 1.6 * s));
    painter.setBrush(m_selected ? accent : Qt::transparent);
    painter.drawRoundedRect(boxRect.adjusted(2 * s, 2 * s, -2 * s, -2 * s), 2 * s, 2 * s);
    if (m_selected) {
        ui_kit::AppIcons::paint(painter, ui_kit::AppIcon::check, boxRect.adjusted(3 * s, 3 * s, -3 * s, -3 * s),
                                theme.scheme().surface);
    }
    painter.setPen(textColor);
    const double labelLeft = boxRect.right() + 8 * s;
    // Label and preview share this rectangle, aligned to opposite edges. At scale 1 it starts at
    // 10 + 18 + 8 = 36.
    painter.drawText(QRectF(labelLeft, 0, rect().width() - labelLeft - pad, rect().height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
    painter.setFont(theme.monoFont());
    painter.setPen(accent);
    painter.drawText(QRectF(labelLeft, 0, rect().width() - labelLeft - pad, rect().height()),
                     Qt::AlignVCenter | Qt::AlignRight, m_preview);
}

} // namespace mirt::properties
