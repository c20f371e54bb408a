#pragma once

#include "notes/note_list_row_content.h"

#include <QHash>
#include <QStyledItemDelegate>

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
    void rowTapped(const QString& noteId, int row);
    void rowSecondaryTapped(const QString& noteId, const QPoint& globalPos);

private:
    struct CachedHeight {
        int width = 0;
        size_t stamp = 0;
        int height = 0;
    };
    [[nodiscard]] NoteListRowContent contentAt(int row) const;
    [[nodiscard]] static int estimatedHeight(const core_bridge::NoteItem& note,
                                             const NoteListRowFlags& flags, int width);
    // Keeps a painted row's measured height; a change reaches the view after the paint.
    void remember(const QModelIndex& index, int width, int height) const;
    [[nodiscard]] static size_t heightStamp(const core_bridge::NoteItem& note,
                                            const NoteListRowFlags& flags);
    void paintNote(QPainter& painter, const QStyleOptionViewItem& option, int row) const;
    void paintLoading(QPainter& painter, const QStyleOptionViewItem& option) const;
    void paintEnd(QPainter& painter, const QStyleOptionViewItem& option) const;

    NoteListModel& m_model;
    spaces::FilterStateNotifier& m_filter;
    mutable QHash<QString, CachedHeight> m_heights;
    mutable int m_measureCount = 0;
    mutable int m_lastPaintedRowHeight = 0;
};

} // namespace mirt::notes
