/*
 * Turns the text typed in a tag field into the ordered list of tags to offer. Both build overloads
 * end in one path: the chips become lower-case normal forms, the text is trimmed and lower-cased,
 * and an empty query takes the hot list while any other goes through the filter. Both branches
 * drop entries by the same prefix test against the chips, and no state is kept between calls.
 */
#include "spaces/tag_input_suggestions.h"

#include "spaces/tag_utils.h"

#include <algorithm>

namespace mirt::spaces {

namespace {

using Entry = TagSelectorTreeState::Entry;

QStringList chosenForms(std::optional<int> editingIndex, const QStringList& chips)
{
    QStringList chosen;
    for (qsizetype i = 0; i < chips.size(); ++i) {
        // The chip under edit is left out, so its own tag and the tags below it can be offered
        // while it is changed.
        if (editingIndex && *editingIndex == i) {
            continue;
        }
        const QString form = TagUtils::normalizeFullPath(chips.at(i)).toLower();
        // An empty form is a prefix of every string, so keeping it would hide the whole catalogue.
        if (!form.isEmpty()) {
            chosen.append(form);
        }
    }
    return chosen;
}

// Equal to a chosen tag or below one: both forms end with "/", so a prefix test covers both.
bool isHidden(const Entry& entry, const QStringList& chosen)
{
    // The closing slash keeps the test on whole segments: a chosen "work/" hides "work/" and
    // "work/plan/" but not "workshop/".
    return std::any_of(chosen.cbegin(), chosen.cend(),
                       [&](const QString& form) { return entry.lowerNormalPath.startsWith(form); });
}

int64_t noteCountOf(const Entry& entry)
{
    // An entry without a count ranks like one with zero notes.
    return entry.item.noteCount.value_or(0);
}

std::vector<TagInputSuggestion> hotList(const TagSelectorTreeState& index,
                                        const QStringList& chosen)
{
    const std::vector<Entry>& all = index.allEntries();
    // Positions are sorted instead of entries; they also give the comparison a last tie-break that
    // no two elements share.
    std::vector<int> visible;
    visible.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (!isHidden(all[i], chosen)) {
            visible.push_back(static_cast<int>(i));
        }
    }
    // Most notes first, then the path in code-unit order, then list order: a stable order.
    const auto before = [&](int a, int b) {
        const int64_t countA = noteCountOf(all[a]);
        const int64_t countB = noteCountOf(all[b]);
        if (countA != countB) {
            return countA > countB;
        }
        const int byPath = QString::compare(all[a].label, all[b].label, Qt::CaseSensitive);
        return byPath != 0 ? byPath < 0 : a < b;
    };
    // Only the places that are returned get sorted. With 5 visible tags the length is 5, not 12,
    // so the middle iterator stays inside the vector.
    const size_t length = std::min<size_t>(visible.size(), TagInputSuggestions::kHotListLength);
    std::partial_sort(visible.begin(), visible.begin() + static_cast<std::ptrdiff_t>(length),
                      visible.end(), before);
    std::vector<TagInputSuggestion> suggestions;
    suggestions.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        suggestions.push_back({all[visible[i]].label});
    }
    return suggestions;
}

std::vector<TagInputSuggestion> filtered(const TagSelectorTreeState& index,
                                         const QStringList& chosen, const QString& query)
{
    // For the query "work", the display path "work/plan" is dropped while "work" and
    // "homework/plan" stay. A query typed as "work/" gives "work//" here, so "work/plan" is
    // offered again.
    const QString below = query + QLatin1Char('/');
    // Matches keep the order of the index and, unlike the hot list, have no length limit.
    std::vector<TagInputSuggestion> suggestions;
    for (int position = 0; position < index.idCount(); ++position) {
        const Entry& entry = index.entryAt(position);
        if (!entry.lowerName.contains(query) && !entry.lowerDisplayPath.contains(query)) {
            continue;
        }
        if (entry.lowerDisplayPath.startsWith(below) || isHidden(entry, chosen)) {
            continue;
        }
        suggestions.push_back({entry.label});
    }
    return suggestions;
}

} // namespace

QDebug operator<<(QDebug debug, const TagInputSuggestion& suggestion)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "TagInputSuggestion(" << suggestion.path << ')';
    return debug;
}

std::vector<TagInputSuggestion>
TagInputSuggestions::build(std::optional<int> editingIndex, const QString& text,
                           const std::vector<core_bridge::TagFlatListItem>& items,
                           const QStringList& chips)
{
    return build(editingIndex, text, TagSelectorTreeState::fromItems(items), chips);
}

std::vector<TagInputSuggestion> TagInputSuggestions::build(std::optional<int> editingIndex,
                                                           const QString& text,
                                                           const TagSelectorTreeState& index,
                                                           const QStringList& chips)
{
    const QStringList chosen = chosenForms(editingIndex, chips);
    // The string searches are case-sensitive by default, so the query has to be lower-case like
    // the entry fields it is compared with.
    const QString query = text.trimmed().toLower();
    return query.isEmpty() ? hotList(index, chosen) : filtered(index, chosen, query);
}

} // namespace mirt::spaces
