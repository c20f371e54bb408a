/*
 * Shows one tag as a row with an expand slot and a label, and turns clicks into signals. The
 * geometry comes from one chain: contentRect removes the indent, and slotRect and labelRect split
 * what is left. Placement, hit testing and painting all use these rectangles, so what is drawn and
 * what can be clicked agree. The row is a snapshot of its node, depth, expansion and theme, with
 * no way to change them later; another state needs another row.
 */
#include "spaces/tag_tree_row.h"

#include "spaces/tag_tree_row_layout.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/desktop_sidebar_item_row.h"
#include "ui_kit/desktop_sidebar_label_row.h"
#include "ui_kit/theme_binding.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace mirt::spaces {

namespace {

using ui_kit::AppIcon;
using ui_kit::AppIcons;

constexpr int kTagIconSize = 18;
constexpr double kTagIconGap = 8;
constexpr double kRowRadius = 8;
constexpr double kSlotRadius = 4;

// Multiplies the alpha the colour already has, so a translucent theme colour becomes fainter
// still.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

TagTreeRow::TagTreeRow(const TagNodeData& node, int depth, bool expanded,
                       const ui_kit::AppTheme& theme, QWidget* parent)
    : QWidget(parent), m_node(node), m_depth(depth), m_expanded(expanded), m_theme(theme)
{
    setObjectName(QStringLiteral("TagTreeRow"));
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    const auto& scheme = theme.scheme;
    // A count of zero is still shown as (0); only a missing count leaves the text empty.
    const QString count = node.noteCount ? QStringLiteral("(%1)").arg(*node.noteCount) : QString();
    m_labelRow = new ui_kit::DesktopSidebarLabelRow(node.name, count);
    m_labelRow->setTrailingGap(theme.tokens().tagTreeLabelInset.left());
    QFont title = theme.font(ui_kit::AppTextRole::bodyMedium);
    // Selected is tested before ancestor here, in the text colours and in iconColor, so a node
    // carrying both marks looks selected throughout.
    title.setWeight(node.isSelected             ? QFont::DemiBold
                    : node.isAncestorOfSelected ? QFont::Medium
                                                : QFont::Normal);
    QFont countFont = theme.font(ui_kit::AppTextRole::bodySmall);
    QColor titleColor = scheme.onSurface;
    QColor countColor = scheme.onSurfaceVariant;
    if (node.isSelected) {
        titleColor = scheme.onPrimaryContainer;
        countColor = withAlpha(scheme.onPrimaryContainer, 0.7);
    } else if (node.isAncestorOfSelected) {
        titleColor = scheme.primary;
        countColor = withAlpha(scheme.primary, 0.7);
    }
    m_labelRow->setTitleStyle(title, titleColor);
    m_labelRow->setTrailingStyle(countFont, countColor);
    auto* icon = new QLabel;
    icon->setFixedSize(kTagIconSize, kTagIconSize);
    ui_kit::ThemeBinding::setLabelIcon(icon, AppIcons::icon(AppIcon::label, iconColor(), kTagIconSize),
                               kTagIconSize);
    m_itemRow = new ui_kit::DesktopSidebarItemRow(
        icon, m_labelRow, kTagIconGap, ui_kit::DesktopSidebarItemRow::kMinLabelWidth, this);
    // The label row covers most of the widget; letting the mouse through makes its moves and
    // clicks reach this row, where partAt sorts them.
    m_itemRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(node.fullPath);
}

QColor TagTreeRow::iconColor() const
{
    if (m_node.isSelected)
        return m_theme.scheme.onPrimaryContainer;
    if (m_node.isAncestorOfSelected)
        return m_theme.scheme.primary;
    return m_theme.scheme.onSurfaceVariant;
}

// The indent grows from the depth, so a deep tag in a narrow sidebar can have more margin than
// width. At 40 wide with 56 of margin the result would be -16; it is held at 0, so the layout
// never receives a negative width.
QRectF TagTreeRow::contentRect() const
{
    const QMarginsF margin = m_theme.tokens().tagTreeItemMargin(m_depth);
    QRectF r = QRectF(rect()).marginsRemoved(margin);
    if (r.width() < 0)
        r.setWidth(0);
    return r;
}

QRect TagTreeRow::slotRect() const
{
    const QRectF content = contentRect();
    // The layout is chosen by the width left after the indent, so at the same row width a deeper
    // tag can lose its label earlier.
    const TagTreeRowLayout layout = TagTreeRowLayout::forWidth(content.width());
    return QRectF(content.left(), content.top(), layout.slotWidth, content.height()).toRect();
}

QRect TagTreeRow::labelRect() const
{
    const QRectF content = contentRect();
    const TagTreeRowLayout layout = TagTreeRowLayout::forWidth(content.width());
    if (!layout.showsLabel)
        return {};
    // The label starts after the slot even for a tag without children, which keeps the names of
    // siblings aligned.
    return QRectF(content.left() + layout.slotWidth, content.top(),
                  content.width() - layout.slotWidth, content.height())
        .toRect();
}

bool TagTreeRow::isLabelShown() const
{
    return !labelRect().isEmpty();
}

// The height is the taller of the arrow slot and the label, each with its padding, plus the
// margins. With a slot of 16 + 4 + 4 = 24, a label of 20 + 4 + 4 = 28 and margins of 1 + 1, the
// row asks for 30. It is measured from the full label even when that is hidden, so rows keep their
// height when narrowed.
QSize TagTreeRow::sizeHint() const
{
    const auto& tokens = m_theme.tokens();
    const QMarginsF margin = tokens.tagTreeItemMargin(m_depth);
    const QMarginsF pad = tokens.tagTreeLabelPadding;
    const double slotHeight = tokens.tagTreeExpandIconSize + tokens.tagTreeExpandPadding.top() +
                              tokens.tagTreeExpandPadding.bottom();
    const double labelHeight = m_itemRow->sizeHint().height() + pad.top() + pad.bottom();
    const double height = std::max(slotHeight, labelHeight) + margin.top() + margin.bottom();
    return {200, int(std::ceil(height))};
}

QSize TagTreeRow::minimumSizeHint() const
{
    // A zero minimum width lets the sidebar shrink the row down to where the layout drops the
    // label.
    return {0, sizeHint().height()};
}

// Must run whenever the size changes, since the item row is placed by hand and not by a Qt layout.
void TagTreeRow::place()
{
    const QRect label = labelRect();
    m_itemRow->setVisible(!label.isEmpty());
    if (label.isEmpty())
        return;
    const QMarginsF pad = m_theme.tokens().tagTreeLabelPadding;
    m_itemRow->setGeometry(QRectF(label).marginsRemoved(pad).toRect());
}

void TagTreeRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// The empty slot of a tag without children counts as no part, so clicking there neither expands
// nor selects.
TagTreeRow::Part TagTreeRow::partAt(const QPoint& pos) const
{
    if (m_node.hasChildren && slotRect().contains(pos))
        return Part::slot;
    if (labelRect().contains(pos))
        return Part::label;
    return Part::none;
}

// Draws from back to front: selection background, hover or press layer, then the arrow. The icon
// and text are child widgets, which Qt paints after this.
void TagTreeRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The row clips its content: everything is drawn inside the row's own rectangle.
    painter.setClipRect(rect());
    const auto& scheme = m_theme.scheme;
    const QRectF content = contentRect();
    if (m_node.isSelected) {
        QPainterPath path;
        path.addRoundedRect(content, kRowRadius, kRowRadius);
        painter.fillPath(path, scheme.primaryContainer.isValid() ? scheme.primaryContainer
                                                                 : scheme.primary);
    }
    // One strength serves both parts: while either is pressed the layer is at 0.12, otherwise at
    // 0.08.
    const QColor stateLayer = withAlpha(scheme.onSurface, m_pressed != Part::none ? 0.12 : 0.08);
    if (m_hovered == Part::label || m_pressed == Part::label) {
        QPainterPath path;
        path.addRoundedRect(QRectF(labelRect()), kRowRadius, kRowRadius);
        painter.fillPath(path, stateLayer);
    }
    if (!m_node.hasChildren)
        return;
    const QRectF slot = slotRect();
    if (m_hovered == Part::slot || m_pressed == Part::slot) {
        QPainterPath path;
        path.addRoundedRect(slot, kSlotRadius, kSlotRadius);
        painter.fillPath(path, stateLayer);
    }
    const auto& tokens = m_theme.tokens();
    // Shrinks the arrow with a slot narrower than the icon, so it does not run into the label.
    const double iconSize = std::min(tokens.tagTreeExpandIconSize, slot.width());
    const QRectF iconRect(slot.center().x() - iconSize / 2, slot.center().y() - iconSize / 2,
                          iconSize, iconSize);
    AppIcons::paint(painter, m_expanded ? AppIcon::expandMore : AppIcon::chevronRight, iconRect,
                    iconColor());
}

void TagTreeRow::mouseMoveEvent(QMouseEvent* event)
{
    const Part part = partAt(event->position().toPoint());
    // Repaints and changes the cursor only when the pointer crosses into another part, not on
    // every move.
    if (part != m_hovered) {
        m_hovered = part;
        setCursor(part == Part::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TagTreeRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = partAt(event->position().toPoint());
    update();
    // A left press is accepted wherever it lands, even on no part, so it does not travel on to the
    // parent widget.
    event->accept();
}

void TagTreeRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before anything is emitted, so the press never outlives the release, whichever
    // button it was.
    const Part pressed = std::exchange(m_pressed, Part::none);
    update();
    // A click counts only if it ends on the part where it began: pressing the arrow and releasing
    // over the label does nothing. Two equal values of none pass this test but match neither
    // branch below.
    if (event->button() != Qt::LeftButton || pressed != partAt(event->position().toPoint()))
        return;
    // The signals may rebuild the tree and delete this row: nothing is touched after them.
    if (pressed == Part::slot)
        emit expandTapped(m_node.id);
    else if (pressed == Part::label)
        emit tagTapped(m_node.fullPath);
}

void TagTreeRow::leaveEvent(QEvent* event)
{
    // Only the hover is dropped; a press in progress is ended by the release handler.
    m_hovered = Part::none;
    update();
    QWidget::leaveEvent(event);
}

} // namespace mirt::spaces
