#pragma once

#include "spaces/tag_node_data.h"
#include "ui_kit/app_theme.h"

#include <QWidget>

namespace mirt::ui_kit {
class DesktopSidebarItemRow;
class DesktopSidebarLabelRow;
} // namespace mirt::ui_kit

namespace mirt::spaces {

// One tag of the sidebar's tag tree: the expand slot (an arrow for tags with children) and the
// label area (tag icon, name, count), indented by depth. What is shown follows the row's width
// (TagTreeRowLayout). A tap on the arrow reports expandTapped, a tap on the label tagTapped;
// neither does the other's work.
class TagTreeRow final : public QWidget {
    Q_OBJECT
public:
    TagTreeRow(const TagNodeData& node, int depth, bool expanded, const ui_kit::AppTheme& theme,
               QWidget* parent = nullptr);

    [[nodiscard]] const TagNodeData& node() const { return m_node; }
    [[nodiscard]] int depth() const { return m_depth; }
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    // In row coordinates; empty when not shown.
    [[nodiscard]] QRect slotRect() const;
    [[nodiscard]] QRect labelRect() const;
    [[nodiscard]] bool showsArrow() const { return m_node.hasChildren; }
    [[nodiscard]] bool isLabelShown() const;
    [[nodiscard]] ui_kit::DesktopSidebarLabelRow* labelRow() const { return m_labelRow; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void expandTapped(const QString& id);
    void tagTapped(const QString& fullPath);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Part { none, slot, label };

    [[nodiscard]] QRectF contentRect() const;
    [[nodiscard]] Part partAt(const QPoint& pos) const;
    [[nodiscard]] QColor iconColor() const;
    void place();

    TagNodeData m_node;
    int m_depth;
    bool m_expanded;
    ui_kit::AppTheme m_theme;
    ui_kit::DesktopSidebarItemRow* m_itemRow = nullptr;
    ui_kit::DesktopSidebarLabelRow* m_labelRow = nullptr;
    Part m_hovered = Part::none;
    Part m_pressed = Part::none;
};

} // namespace mirt::spaces
