#pragma once

#include "spaces/filter_state.h"
#include "spaces/space_selector_directory_row.h"
#include "spaces/tag_selector_visible_rows.h"

#include <QAbstractListModel>
#include <QString>
#include <optional>
#include <vector>

namespace mirt::spaces {

// The one list of the space and tag selector: the filtered directory rows, then the tag
// section's rows (tags, and its loading or error row). Focus indexes count the selectable rows
// only: directories take 0 … D-1 and the tag rows follow; status rows take a place but no
// focus index. A view paints the rows from the roles; the catalogue can hold thousands of tags.
class SpaceSelectorListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { directory, tag, loading, loadError };
    // What the list body shows in place of the rows.
    enum class Body { spinner, failed, list, noMatches };

    enum Role {
        KindRole = Qt::UserRole + 1, // RowKind as int
        LabelRole,                   // text
        CountTextRole,               // text; empty when none
        DirectoryIconRole,           // SpaceSelectorDirectoryIcon as int; directories only
        SelectedRole,                // bool: the filter's directory, or a full or partial tag
        AppliedStateRole,            // TagPickerRowAppliedState as int; tags only
        FocusIndexRole,              // int; -1 for status rows
        FocusedRole,                 // bool
    };

    explicit SpaceSelectorListModel(QObject* parent = nullptr);

    // Replaces every row; the focused index is kept (the caller clamps it).
    void setContent(std::vector<SpaceSelectorDirectoryRow> directories, FilterState filter,
                    TagSelectorVisibleRows tags);
    // -1 for none.
    void setFocusedIndex(int focusIndex);
    [[nodiscard]] int focusedIndex() const { return m_focusedIndex; }

    [[nodiscard]] int directoryCount() const { return static_cast<int>(m_directories.size()); }
    [[nodiscard]] int selectableCount() const { return directoryCount() + m_tagSelectable; }
    [[nodiscard]] RowKind kindAt(int row) const;
    // -1 for status rows and rows outside the list.
    [[nodiscard]] int focusIndexOfRow(int row) const;
    // -1 for a focus index outside the list.
    [[nodiscard]] int rowOfFocusIndex(int focusIndex) const;
    // The directory at a focus index below directoryCount().
    [[nodiscard]] const SpaceSelectorDirectoryRow* directoryAt(int focusIndex) const;
    // The tag row at a focus index from directoryCount() on.
    [[nodiscard]] const TagSelectorVisibleRow* tagAt(int focusIndex) const;
    // The first selected directory's focus index; 0 when none is selected.
    [[nodiscard]] int initialSelectedIndex() const;

    // Spinner while the space list first loads, the failure text once it failed, else the
    // list, or its empty text when no row is left.
    [[nodiscard]] static Body bodyFor(bool spaceListLoading, bool spaceListFailed, int rowCount);
    [[nodiscard]] static QString failedText();
    [[nodiscard]] static QString noMatchesText();
    [[nodiscard]] static QString tagsLoadingText();
    [[nodiscard]] static QString tagsFailedText();
    [[nodiscard]] static QString retryText();

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<SpaceSelectorDirectoryRow> m_directories;
    FilterState m_filter;
    TagSelectorVisibleRows m_tags;
    // Per tag-section row: its focus index among the tag rows, or -1.
    std::vector<int> m_tagFocus;
    // Per tag focus index: its row in the tag section.
    std::vector<int> m_tagRows;
    int m_tagSelectable = 0;
    int m_focusedIndex = -1;
};

} // namespace mirt::spaces
