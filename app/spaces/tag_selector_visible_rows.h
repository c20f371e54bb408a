#pragma once

#include "spaces/tag_selector_tree_state.h"
#include "spaces/tag_selector_visible_row.h"

#include <vector>

namespace mirt::spaces {

// The rows of the tag section together with the index they point into, so that they stay
// valid as long as this value lives. Rows are small: a keystroke over 20,000 tags copies no
// texts.
class TagSelectorVisibleRows final {
public:
    TagSelectorVisibleRows() = default;
    TagSelectorVisibleRows(TagSelectorTreeState index, std::vector<TagSelectorVisibleRow> rows)
        : m_index(std::move(index)), m_rows(std::move(rows))
    {}

    [[nodiscard]] const TagSelectorTreeState& index() const { return m_index; }
    [[nodiscard]] const std::vector<TagSelectorVisibleRow>& rows() const { return m_rows; }
    [[nodiscard]] int size() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] bool empty() const { return m_rows.empty(); }
    [[nodiscard]] const TagSelectorVisibleRow& operator[](int i) const { return m_rows[i]; }
    [[nodiscard]] auto begin() const { return m_rows.begin(); }
    [[nodiscard]] auto end() const { return m_rows.end(); }

private:
    TagSelectorTreeState m_index;
    std::vector<TagSelectorVisibleRow> m_rows;
};

} // namespace mirt::spaces
