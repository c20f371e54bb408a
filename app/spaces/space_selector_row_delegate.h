#pragma once

#include <QStyledItemDelegate>
#include <functional>

namespace mirt::spaces {

// Paints the rows of the space and tag selector's list from SpaceSelectorListModel's roles:
// directory rows, tag rows, and the tag section's loading and error rows (its Retry is handled
// here, the rows' clicks by the view's owner). Every row has the picker row's height.
class SpaceSelectorRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    SpaceSelectorRowDelegate(QWidget* view, std::function<void()> onRetry);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void paintDirectory(QPainter& painter, const QRectF& rect, const QModelIndex& index) const;

    QWidget* m_view;
    std::function<void()> m_onRetry;
};

} // namespace mirt::spaces
