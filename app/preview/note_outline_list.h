#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace mirt::preview {

class NoteOutlineListTile;

// The list both outlines draw: one row per heading, inset by 12 pixels, or the centred
// "No headings" when there are none.
class NoteOutlineList final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kInset = 12;

    struct Row {
        int level = 1;
        QString title;
        bool operator==(const Row&) const = default;
    };
    enum class Placement { top, middle };

    explicit NoteOutlineList(std::function<void(int index)> onRowTap, QWidget* parent = nullptr);

    // Rebuilds the rows when they differ; always applies the active index.
    void setRows(const QList<Row>& rows, std::optional<int> activeIndex);
    [[nodiscard]] const QList<Row>& rows() const { return m_rows; }
    [[nodiscard]] std::optional<int> activeIndex() const { return m_active; }
    [[nodiscard]] NoteOutlineListTile* tile(int index) const;
    [[nodiscard]] bool isEmptyShown() const;
    // Brings a row to the top or the middle of the list; nothing for an index outside it.
    void scrollToRow(int index, Placement placement);

private:
    QList<Row> m_rows;
    std::optional<int> m_active;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QLabel* m_empty;
    QList<NoteOutlineListTile*> m_tiles;
    std::function<void(int)> m_onRowTap;
};

} // namespace mirt::preview
