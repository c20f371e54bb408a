#pragma once

#include <QLayout>
#include <QList>

namespace mirt::spaces {

// Lays its items out left to right at their preferred widths and wraps to a new line when the
// next one does not fit, with the same gap between items and between lines. Items of one line
// are centred on it. A widget whose size policy expands horizontally starts at its minimum
// width and fills the rest of its line.
class TagInputFlowLayout final : public QLayout {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;

    explicit TagInputFlowLayout(QWidget* parent = nullptr);
    ~TagInputFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); answers the height.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};

} // namespace mirt::spaces
