/*
 * Positions an elided title and an optional trailing label by hand, without a layout object. place
 * does this on each resize and after a style or gap change, since those can alter the room the
 * trailing label needs. The size hint asks for the full width of both texts, while the minimum
 * lets the row shrink to no width at its normal height.
 */
#include "ui_kit/desktop_sidebar_label_row.h"

#include "ui_kit/app_style.h"
#include "ui_kit/elided_label.h"

#include <QLabel>
#include <cmath>

namespace mirt::ui_kit {

namespace {

void styleLabel(QLabel* label, const QFont& font, const QColor& color)
{
    label->setFont(font);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(AppStyle::cssColor(color)));
}

} // namespace

DesktopSidebarLabelRow::DesktopSidebarLabelRow(const QString& title, const QString& trailingText,
                                               QWidget* parent)
    : QWidget(parent), m_title(new ElidedLabel(title, this)),
      m_trailing(new QLabel(trailingText, this))
{
    setObjectName(QStringLiteral("DesktopSidebarLabelRow"));
    // Ignored lets the parent squeeze or stretch the row at will; Fixed holds the height to
    // sizeHint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Markup characters in the trailing text are shown as they are.
    m_trailing->setTextFormat(Qt::PlainText);
    m_trailing->setWordWrap(false);
    m_trailing->setVisible(!trailingText.isEmpty());
}

void DesktopSidebarLabelRow::setTitleStyle(const QFont& font, const QColor& color)
{
    styleLabel(m_title, font, color);
    place();
}

void DesktopSidebarLabelRow::setTrailingStyle(const QFont& font, const QColor& color)
{
    styleLabel(m_trailing, font, color);
    place();
}

void DesktopSidebarLabelRow::setTrailingGap(double gap)
{
    m_trailingGap = gap;
    place();
}

bool DesktopSidebarLabelRow::isTrailingShown() const
{
    // With the default limit of 52, a row 51 wide shows the title alone.
    return !m_trailing->text().isEmpty() && width() >= m_minTrailingWidth;
}

QSize DesktopSidebarLabelRow::sizeHint() const
{
    // The width comes from fullText; the title's own size hint supplies only the height.
    int w = m_title->fontMetrics().horizontalAdvance(m_title->fullText());
    int h = m_title->sizeHint().height();
    if (!m_trailing->text().isEmpty()) {
        w += int(std::lround(m_trailingGap)) + m_trailing->sizeHint().width();
        h = std::max(h, m_trailing->sizeHint().height());
    }
    return QSize(w, h);
}

QSize DesktopSidebarLabelRow::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void DesktopSidebarLabelRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void DesktopSidebarLabelRow::place()
{
    const int w = width();
    const int h = height();
    if (!isTrailingShown()) {
        m_trailing->hide();
        m_title->setGeometry(0, 0, w, h);
        return;
    }
    const int gap = int(std::lround(m_trailingGap));
    // The count keeps its natural width as long as there is room; beyond that it is cut off.
    const int trailing = std::min(m_trailing->sizeHint().width(), std::max(0, w - gap));
    // With a width of 100, a gap of 8 and a trailing text 30 wide, the title gets 62 and the text
    // starts at 70. With a width of 52 and a text 60 wide, the text is cut to 44 and the title
    // gets 0.
    const int titleWidth = std::max(0, w - gap - trailing);
    m_title->setGeometry(0, 0, titleWidth, h);
    m_trailing->setGeometry(titleWidth + gap, 0, trailing, h);
    m_trailing->show();
}

} // namespace mirt::ui_kit
