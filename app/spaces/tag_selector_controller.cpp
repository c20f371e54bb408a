/*
 * Keeps the rows of the tag section in step with one catalogue entry, a filter query and a
 * selected path. A catalogue change first replaces the index with one made from the entry's items;
 * a new query works on the index already held. Both then go through the same rebuild, which makes
 * the rows, collects the positions of the tag rows and calls the owner back.
 */
#include "spaces/tag_selector_controller.h"

#include "spaces/tag_selector_visible_rows_builder.h"
#include "spaces/tag_utils.h"

#include <qcoro/qcorofuture.h>

namespace mirt::spaces {

TagSelectorController::TagSelectorController(std::function<void()> onChanged, QObject* parent)
    : QObject(parent), m_onChanged(std::move(onChanged))
{}

TagSelectorController::~TagSelectorController()
{
    // Cuts the connection while the members that syncFromCatalog uses still exist; QObject's own
    // destructor would do so only after they are gone.
    detach();
}

void TagSelectorController::detach()
{
    disconnect(m_entryConnection);
    m_entry.clear();
}

QCoro::Task<void> TagSelectorController::open(std::optional<QString> spaceId,
                                              std::optional<QString> selectedTagPath,
                                              bool isDeleted)
{
    detach();
    m_selectedTagPath = std::move(selectedTagPath);
    m_query.clear();
    m_index = TagSelectorTreeState();
    // Clears the old scope's rows before the new entry is looked up; with m_entry null this pass
    // adds neither a loading nor an error row.
    rebuildVisibleRows();
    TagCatalogEntry& entry = TagCatalog::obtain(spaceId, isDeleted);
    m_entry = &entry;
    m_entryConnection =
        connect(&entry, &TagCatalogEntry::changed, this, &TagSelectorController::syncFromCatalog);
    syncFromCatalog();
    co_await entry.ensureLoaded();
}

void TagSelectorController::setFilterQuery(const QString& query)
{
    m_query = query;
    rebuildVisibleRows();
}

void TagSelectorController::retryLoad()
{
    if (m_entry) {
        (void)m_entry->retry();
    }
}

bool TagSelectorController::isLoading() const
{
    return m_entry && m_entry->isLoading();
}

bool TagSelectorController::hasLoadError() const
{
    return m_entry && m_entry->hasLoadError();
}

void TagSelectorController::syncFromCatalog()
{
    if (m_entry) {
        m_index = TagSelectorTreeState::fromItems(m_entry->items());
    }
    // Needed even when the items are the same, since the loading and error rows come from the
    // entry's flags.
    rebuildVisibleRows();
}

void TagSelectorController::rebuildVisibleRows()
{
    m_rows = TagSelectorVisibleRowsBuilder::build(m_query, hasLoadError(), isLoading(),
                                                  m_selectedTagPath, m_index);
    // These positions index m_rows, so both are replaced before the callback can read them.
    m_selectable.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].isSelectable()) {
            m_selectable.push_back(i);
        }
    }
    if (m_onChanged) {
        m_onChanged();
    }
}

const TagSelectorVisibleRow* TagSelectorController::selectableRowAt(int i) const
{
    if (i < 0 || i >= selectableCount()) {
        return nullptr;
    }
    // Points into m_rows, so it holds only until the next rebuild.
    return &m_rows[m_selectable[i]];
}

std::optional<int> TagSelectorController::indexForFocusTagId(const std::optional<QString>& id) const
{
    if (!id) {
        return std::nullopt;
    }
    for (int i = 0; i < selectableCount(); ++i) {
        if (m_rows[m_selectable[i]].item().id == *id) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<int> TagSelectorController::globalFocusIndexForSelectedTag(
    int offset, const std::optional<QString>& selectedTagPath) const
{
    if (!selectedTagPath || selectedTagPath->isEmpty()) {
        return std::nullopt;
    }
    // An unknown path gives no id and a tag hidden by the filter gives no index, so both end in
    // nullopt. With offset 3, the second tag row (index 1) answers 4.
    const std::optional<int> index =
        indexForFocusTagId(m_index.findIdByFullPath(TagUtils::normalizeFullPath(selectedTagPath)));
    return index ? std::optional<int>(*index + offset) : std::nullopt;
}

} // namespace mirt::spaces
