#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <optional>
#include <utility>

namespace mirt::commands {

class CommandPaletteListModel;

// Paints one palette row: the icon, the shown title with the query's first occurrence
// highlighted, the shortcut label, and the shortcut settings gear while the pointer is over
// the row. Disabled rows are drawn faded.
class CommandPaletteRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;
    static constexpr int kIconSize = 18;
    static constexpr int kGearSize = 20;
    static constexpr int kHorizontalPadding = 12;
    static constexpr double kDisabledOpacity = 0.45;

    CommandPaletteRowDelegate(const CommandPaletteListModel& model, QObject* parent = nullptr);

    void setHoveredRow(int row) { m_hoveredRow = row; }
    [[nodiscard]] int hoveredRow() const { return m_hoveredRow; }

    // Where the gear sits in a row's rectangle.
    [[nodiscard]] static QRect gearRect(const QRect& rowRect);
    // The highlighted range of `title` for the query: offsets found in the lower-cased title,
    // none when the query is blank, absent, or the range would fall outside the title.
    [[nodiscard]] static std::optional<std::pair<int, int>> highlightRange(const QString& title,
                                                                          const QString& query);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override;

private:
    const CommandPaletteListModel& m_model;
    int m_hoveredRow = -1;
};

} // namespace mirt::commands
