#pragma once

#include "spaces/tag_catalog.h"
#include "spaces/tag_selector_tree_state.h"
#include "spaces/tag_selector_visible_rows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mirt::spaces {

// The tag section of the space and tag selector: follows one tag catalogue entry and the
// selector's filter text, and answers the section's rows with the focus indexes of its tag
// rows (loading and error rows take a place but no focus index). GUI thread only.
class TagSelectorController final : public QObject {
    Q_OBJECT
public:
    // `onChanged` runs after every rebuild of the rows.
    explicit TagSelectorController(std::function<void()> onChanged, QObject* parent = nullptr);
    ~TagSelectorController() override;

    // Binds to the catalogue entry of the scope, shows its current items at once and completes
    // when it has loaded. Resets the query.
    QCoro::Task<void> open(std::optional<QString> spaceId, std::optional<QString> selectedTagPath,
                           bool isDeleted);
    void setFilterQuery(const QString& query);
    // Reloads the entry without its stale items; nothing before open.
    void retryLoad();
    // Stops following the entry (the entry stays in the catalogue).
    void detach();

    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] bool hasLoadError() const;
    [[nodiscard]] const TagSelectorVisibleRows& visibleRows() const { return m_rows; }
    [[nodiscard]] const TagSelectorTreeState& index() const { return m_index; }
    [[nodiscard]] int selectableCount() const { return static_cast<int>(m_selectable.size()); }
    // The i-th tag row, status rows skipped; null past the end.
    [[nodiscard]] const TagSelectorVisibleRow* selectableRowAt(int i) const;
    // The position among the tag rows of the first row of that tag.
    [[nodiscard]] std::optional<int> indexForFocusTagId(const std::optional<QString>& id) const;
    // The focus index of the selected tag's row with `offset` rows (the directories) before
    // the tags; none without a path or while the tag is not shown.
    [[nodiscard]] std::optional<int>
    globalFocusIndexForSelectedTag(int offset, const std::optional<QString>& selectedTagPath) const;

private:
    void syncFromCatalog();
    void rebuildVisibleRows();

    std::function<void()> m_onChanged;
    QPointer<TagCatalogEntry> m_entry;
    QMetaObject::Connection m_entryConnection;
    TagSelectorTreeState m_index;
    QString m_query;
    std::optional<QString> m_selectedTagPath;
    TagSelectorVisibleRows m_rows;
    // The positions in m_rows of the tag rows.
    std::vector<int> m_selectable;
};

} // namespace mirt::spaces
