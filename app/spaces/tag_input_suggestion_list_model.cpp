/*
 * Serves a vector of suggestions to a Qt view as a flat list; each new set replaces the old one
 * inside a model reset, so a view drops its old indexes and reads the rows again.
 */
#include "spaces/tag_input_suggestion_list_model.h"

namespace mirt::spaces {

void TagInputSuggestionListModel::setSuggestions(std::vector<TagInputSuggestion> suggestions)
{
    beginResetModel();
    m_suggestions = std::move(suggestions);
    endResetModel();
}

int TagInputSuggestionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_suggestions.size());
}

QVariant TagInputSuggestionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_suggestions[size_t(index.row())].path;
}

} // namespace mirt::spaces
