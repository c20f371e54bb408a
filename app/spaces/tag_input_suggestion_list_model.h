#pragma once

#include "spaces/tag_input_suggestions.h"

#include <QAbstractListModel>
#include <vector>

namespace mirt::spaces {

// The suggestions of the popover as a list model: one row per suggestion, its path as the
// display text.
class TagInputSuggestionListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setSuggestions(std::vector<TagInputSuggestion> suggestions);
    [[nodiscard]] const std::vector<TagInputSuggestion>& suggestions() const
    {
        return m_suggestions;
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<TagInputSuggestion> m_suggestions;
};

} // namespace mirt::spaces
