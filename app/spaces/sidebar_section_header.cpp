/*
 * Lays out a sidebar section's title and buttons by hand and ties the row's height to its width.
 * Below the width at which the section shows its header, the contents are hidden and a small gap
 * remains. Resizing, adding a button and changing whether one is wanted all end in the same
 * placement pass, which reads the current width and the button entries.
 */
#include "spaces/sidebar_section_header.h"

#include "spaces/space_sidebar_layout.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/elided_label.h"

#include <QToolButton>
#include <cmath>

namespace mirt::spaces {

SidebarSectionHeader::SidebarSectionHeader(const QString& title, QMarginsF padding, QWidget* parent)
    : QWidget(parent), m_title(new ui_kit::ElidedLabel(title, this)), m_padding(padding)
{
    setObjectName(QStringLiteral("SidebarSectionHeader"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    QFont font = theme.font(ui_kit::AppTextRole::titleSmall);
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_title->setFont(font);
    // The height follows the width (a gap when narrow); fixed, so every layout keeps to it.
    setFixedHeight(kCollapsedHeight);
}

void SidebarSectionHeader::setTitle(const QString& title, const QColor& color)
{
    m_title->setFullText(title);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, color);
    m_title->setPalette(palette);
}

// The header becomes the button's parent and so its owner. The button's own size is used as it
// stands, so it should be set before this call; `minWidth` is compared with the header's width,
// not the button's.
void SidebarSectionHeader::addButton(QToolButton* button, double minWidth, bool wanted)
{
    button->setParent(this);
    m_buttons.append({button, minWidth, wanted});
    place();
    updateGeometry();
}

void SidebarSectionHeader::setButtonWanted(QToolButton* button, bool wanted)
{
    for (Button& entry : m_buttons) {
        if (entry.button == button)
            entry.wanted = wanted;
    }
    place();
}

bool SidebarSectionHeader::isCollapsed() const
{
    return !SpaceSidebarLayout::sectionShowsHeader(width());
}

int SidebarSectionHeader::fullHeight() const
{
    int content = m_title->sizeHint().height();
    // Hidden buttons count too, so the height does not jump when one is shown or hidden. A title
    // 20 high, a button 28 high and paddings of 4 and 4 give 36.
    for (const Button& entry : m_buttons)
        content = std::max(content, entry.button->height());
    return int(std::lround(content + m_padding.top() + m_padding.bottom()));
}

int SidebarSectionHeader::heightForWidth(int width) const
{
    return SpaceSidebarLayout::sectionShowsHeader(width) ? fullHeight() : kCollapsedHeight;
}

QSize SidebarSectionHeader::sizeHint() const
{
    // The full height is reported even while collapsed; the height in force is the fixed one set
    // on resize.
    return {int(SpaceSidebarLayout::kFullWidth), fullHeight()};
}

QSize SidebarSectionHeader::minimumSizeHint() const
{
    // A minimum width of zero lets the sidebar shrink past the title and the buttons.
    return {0, kCollapsedHeight};
}

void SidebarSectionHeader::place()
{
    const bool shown = !isCollapsed();
    m_title->setVisible(shown);
    double right = width() - m_padding.right();
    // Buttons are laid out from the end; the title takes what is left.
    for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
        // A button that is left out takes no room. With a width of 240, a right padding of 8 and
        // two buttons 24 wide, the last sits at 208 and the one before at 184, where the title
        // ends.
        const bool visible = shown && it->wanted && width() >= it->minWidth;
        it->button->setVisible(visible);
        if (!visible)
            continue;
        right -= it->button->width();
        it->button->move(int(std::lround(right)), (height() - it->button->height()) / 2);
    }
    if (shown) {
        const int h = m_title->sizeHint().height();
        const double left = m_padding.left();
        // The buttons may reach past the left padding in a narrow row; the lower bound keeps the
        // title's width from going negative.
        m_title->setGeometry(int(std::lround(left)), (height() - h) / 2,
                             std::max(0, int(std::lround(right - left))), h);
    }
}

void SidebarSectionHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Changing the height brings another resize, but the wanted height depends on the width and
    // not on the height, so the second pass finds them equal and stops. Placement follows, because
    // it centres on the final height.
    if (const int wanted = heightForWidth(width()); wanted != height())
        setFixedHeight(wanted);
    place();
}

} // namespace mirt::spaces
