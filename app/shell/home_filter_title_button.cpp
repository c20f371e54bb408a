/*
 * Draws a title with a drop-down arrow right behind it and, when given, a smaller tag line
 * beneath. sizeHint and paintEvent work out the same layout separately, from the same fonts and
 * constants, so a change to the padding, the gap before the arrow or the line heights has to be
 * made in both. The hover flag kept by the enter and leave events affects only the background.
 */
#include "shell/home_filter_title_button.h"

#include "ui_kit/scaled_font.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace mirt::shell {

namespace {

constexpr int kPadH = 8;
constexpr int kArrowSize = 18;
constexpr int kMaxTitleWidth = 220;

} // namespace

HomeFilterTitleButton::HomeFilterTitleButton(QString title, std::optional<QString> tagLine,
                                             QFont titleFont, QWidget* parent)
    : QAbstractButton(parent), m_tagLine(std::move(tagLine)), m_titleFont(std::move(titleFont))
{
    setObjectName(QStringLiteral("home-filter-title"));
    setText(title);
    setToolTip(title);
    // text() holds the title alone, so the tag line is added here for screen readers.
    setAccessibleName(m_tagLine ? title + QLatin1Char(' ') + *m_tagLine : title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QFont HomeFilterTitleButton::tagFont() const
{
    QFont font = ui_kit::scaledFont(m_titleFont, 0.72);
    font.setWeight(QFont::Normal);
    return font;
}

QSize HomeFilterTitleButton::sizeHint() const
{
    // A title advancing 100 pixels gives 104 + 2 + 18 = 124, and 140 with the padding. One of 300
    // is capped at 220 and ends at 256.
    const QFontMetrics title(m_titleFont);
    // A few pixels of slack: advances are rounded, and a title one pixel short is elided.
    int width = std::min(title.horizontalAdvance(text()) + 4, kMaxTitleWidth) + 2 + kArrowSize;
    int height = title.height();
    if (m_tagLine) {
        const QFontMetrics tag(tagFont());
        // The tag line has no arrow beside it, so its width is compared with that of title, gap
        // and arrow together.
        width = std::max(width, std::min(tag.horizontalAdvance(*m_tagLine) + 4, kMaxTitleWidth));
        height += tag.height();
    }
    // paintEvent centres the content, which splits the 8 extra pixels into 4 above and 4 below.
    return {width + 2 * kPadH, height + 8};
}

QSize HomeFilterTitleButton::minimumSizeHint() const
{
    return sizeHint();
}

void HomeFilterTitleButton::paintEvent(QPaintEvent*)
{
    const auto scheme = ui_kit::AppThemeNotifier::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown() || hasFocus()) {
        QColor hover = scheme.onSurface;
        // Pressed wins over hovered and focused, which share the lighter tint.
        hover.setAlphaF(isDown() ? 0.12f : 0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 8, 8);
    }
    const QFontMetrics titleMetrics(m_titleFont);
    const QFontMetrics tagMetrics(tagFont());
    const int contentHeight = titleMetrics.height() + (m_tagLine ? tagMetrics.height() : 0);
    int y = (height() - contentHeight) / 2;
    const int available = width() - 2 * kPadH;
    // Undoes the sum in sizeHint: a width of 140 leaves 124, and 104 for the title. A button
    // squeezed below that cannot go under 0.
    const int titleWidth = std::max(0, available - 2 - kArrowSize);
    const QString title = titleMetrics.elidedText(text(), Qt::ElideRight, titleWidth);
    painter.setFont(m_titleFont);
    painter.setPen(scheme.onSurface);
    painter.drawText(QRect(kPadH, y, titleWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
    // The arrow follows the drawn text, not the right edge: a title of 100 puts it at 8 + 102 =
    // 110. The upper limit keeps the arrow inside the padding when an elided title fills its
    // space.
    const int arrowX = kPadH + std::min(titleMetrics.horizontalAdvance(title) + 2, titleWidth);
    ui_kit::AppIcons::paint(painter, ui_kit::AppIcon::arrowDropDown,
                            QRectF(arrowX, y + (titleMetrics.height() - kArrowSize) / 2.0,
                                   kArrowSize, kArrowSize),
                            scheme.onSurfaceVariant);
    if (m_tagLine) {
        // Moves down by the title's height; the tag line may then use the full inner width.
        y += titleMetrics.height();
        painter.setFont(tagFont());
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRect(kPadH, y, available, tagMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         tagMetrics.elidedText(*m_tagLine, Qt::ElideRight, available));
    }
}

void HomeFilterTitleButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    // The flag is the button's own, so the repaint has to be requested here.
    update();
    QAbstractButton::enterEvent(event);
}

void HomeFilterTitleButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace mirt::shell
