#pragma once

#include <QStyledItemDelegate>

namespace mirt::editor_tools {

// Draws the find panel's rows: a match with its number and context (the matched text bold on
// amber in find mode; struck through with the green replacement and a check box in replace
// mode), or a recent query with a clock and a delete button.
class FindReplaceRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kFindRowPadding = 12;
    static constexpr int kReplaceRowPadding = 6;
    static constexpr int kHistoryRowPadding = 8;
    static constexpr int kControlSize = 24;

    explicit FindReplaceRowDelegate(QObject* parent = nullptr);

    // The content insets of the panel's rows (the toolbar's, wider in the overlay).
    void setInsets(int leading, int trailing);

    // A compact check box in the theme's colours: an outlined square, or a filled one with a
    // check mark.
    static void paintCheckBox(QPainter& painter, const QRectF& box, bool checked,
                              const QColor& outline, const QColor& fill, const QColor& mark);

    [[nodiscard]] QRect deleteButtonRect(const QRect& row) const;
    [[nodiscard]] QRect checkBoxRect(const QRect& row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintMatch(QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const;
    void paintHistory(QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const;

    int m_leading = 16;
    int m_trailing = 16;
};

} // namespace mirt::editor_tools
