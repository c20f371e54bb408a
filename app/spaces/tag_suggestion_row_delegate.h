#pragma once

#include <QStyledItemDelegate>

namespace mirt::spaces {

// Paints one tag suggestion like an anchored list row: a 16-pixel tag icon and the path on
// one line with an ellipsis, on a rounded surface tinted for the highlighted row, the hovered
// row and the pressed row. The highlighted row is the model's row `highlighted()`.
class TagSuggestionRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr double kIconSize = 16;
    static constexpr double kIconGap = 10;
    static constexpr double kRadius = 8;
    static constexpr double kHighlightOpacity = 0.30;
    static constexpr double kHoverOpacity = 0.06;
    static constexpr double kPressOpacity = 0.08;

    explicit TagSuggestionRowDelegate(QWidget* view);

    void setHighlighted(int row) { m_highlighted = row; }
    void setPressedRow(int row) { m_pressed = row; }
    [[nodiscard]] int highlighted() const { return m_highlighted; }

    [[nodiscard]] static int rowHeight(const QWidget* context);
    // The width the path has in a row `rowWidth` wide.
    [[nodiscard]] static double titleWidth(const QWidget* context, double rowWidth);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override;

private:
    QWidget* m_view;
    int m_highlighted = 0;
    int m_pressed = -1;
};

} // namespace mirt::spaces
