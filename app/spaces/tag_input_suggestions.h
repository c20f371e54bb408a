#pragma once

#include "core_bridge/space_tag_records.h"
#include "spaces/tag_selector_tree_state.h"

#include <QDebug>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mirt::spaces {

// One tag offered under the tag field: the path to insert.
struct TagInputSuggestion {
    QString path;

    bool operator==(const TagInputSuggestion&) const = default;
};

QDebug operator<<(QDebug debug, const TagInputSuggestion& suggestion);

// The tags offered while a tag is typed. Chosen chips and every tag below them are never
// offered, in any letter case. Nothing typed: the 12 most used tags; otherwise every tag whose
// name or display path contains the text, except the tags below a tag equal to the text.
class TagInputSuggestions final {
public:
    static constexpr int kHotListLength = 12;

    // `editingIndex`: the chip being edited, which does not count as chosen.
    [[nodiscard]] static std::vector<TagInputSuggestion>
    build(std::optional<int> editingIndex, const QString& text,
          const std::vector<core_bridge::TagFlatListItem>& items, const QStringList& chips);
    // The same over an index built once per catalogue change, for the per-keystroke path.
    [[nodiscard]] static std::vector<TagInputSuggestion> build(std::optional<int> editingIndex,
                                                               const QString& text,
                                                               const TagSelectorTreeState& index,
                                                               const QStringList& chips);
};

} // namespace mirt::spaces
