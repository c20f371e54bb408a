#pragma once

#include "notes/note_list_row_content.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <vector>

namespace mirt::spaces {
class FilterStateNotifier;
}

namespace mirt::notes {

class NoteListModel;

// Paints the note list's entries: a note row with its title, pin, marked summary, time, space
// label and tag chips; the loading entry; the end marker. Chips and the space label are painted
// tap targets, so they never take focus: a tap on a chip toggles that tag filter, one on the
// space label sets that space; a tap elsewhere on a row is reported. Row heights are kept per
// note and width, so a long list is measured only where it is shown.
class NoteListItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kLoadingHeight = 48;
    static constexpr int kEndHeight = 40;
    // The outline of the row an open menu acts on.
    static constexpr double kMenuTargetPen = 2;
    static constexpr double kMenuTargetInset = 2;
    static constexpr double kMenuTargetRadius = 6;

    NoteListItemDelegate(NoteListModel& model, spaces::FilterStateNotifier& filter,
                         QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // How many row heights were measured (when first painted at a width) and kept.
    [[nodiscard]] int measureCount() const { return m_measureCount; }

signals:
    void rowTapped(const QString& noteId, int row, Qt::KeyboardModifiers modifiers);
    // The row's checkbox, shown in selection mode.
    void rowCheckboxTapped(const QString& noteId);
    void rowSecondaryTapped(const QString& noteId, const QPoint& globalPos);

private:
    struct CachedHeight {
        int width = 0;
        size_t stamp = 0;
        int height = 0;
    };
    // The height last answered for a row at a width; width 0 when it must be checked again.
    struct RowHeight {
        int width = 0;
        int height = 0;
    };
    // Keeps the row answers in step with the model's rows: new rows start unchecked, a changed
    // row is checked again, so answering a row already checked costs no content hashing.
    void followModelRows();
    void forgetRows(int first, int last) const;
    [[nodiscard]] NoteListRowContent contentAt(int row) const;
    [[nodiscard]] static int estimatedHeight(const core_bridge::NoteItem& note,
                                             const NoteListRowFlags& flags,
                                             const QString& spaceName, int width);
    // Keeps a painted row's measured height; a change reaches the view after the paint.
    void remember(const QModelIndex& index, int width, int height) const;
    [[nodiscard]] static size_t heightStamp(const core_bridge::NoteItem& note,
                                            const NoteListRowFlags& flags,
                                            const QString& spaceName);
    void paintNote(QPainter& painter, const QStyleOptionViewItem& option, int row) const;
    void paintLoading(QPainter& painter, const QStyleOptionViewItem& option) const;
    void paintEnd(QPainter& painter, const QStyleOptionViewItem& option) const;

    NoteListModel& m_model;
    spaces::FilterStateNotifier& m_filter;
    mutable QHash<QString, CachedHeight> m_heights;
    mutable std::vector<RowHeight> m_rowHeights;
    mutable int m_measureCount = 0;
    mutable int m_lastPaintedRowHeight = 0;
};

} // namespace mirt::notes
