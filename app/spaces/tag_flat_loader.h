#pragma once

#include "core_bridge/space_tag_records.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mirt::spaces {

// Fetches one page of the flat tag catalogue: (space id, deleted flag, page) -> page.
using TagFlatListFetch = std::function<QCoro::Task<core_bridge::TagFlatListOut>(
    std::optional<QString> spaceId, bool isDeleted, uint32_t page)>;

// The replaceable fetch that every new loader takes; by default the core's
// tagFlatListWithNoteCount. Tests put their own here.
TagFlatListFetch& tagFlatListWithNoteCountFn();

// Loads the whole flat tag list of one scope, page by page, never more than one request at a
// time. GUI thread only; the owner keeps it alive while a load runs.
class TagFlatLoader final {
public:
    using Notify = std::function<void()>;

    TagFlatLoader() = default;
    TagFlatLoader(const TagFlatLoader&) = delete;
    TagFlatLoader& operator=(const TagFlatLoader&) = delete;

    // A copy of the items; callers may keep it.
    [[nodiscard]] std::vector<core_bridge::TagFlatListItem> items() const { return m_items; }
    [[nodiscard]] bool isLoading() const noexcept { return m_loading; }
    [[nodiscard]] bool hasMore() const noexcept { return m_hasMore; }
    [[nodiscard]] uint32_t nextPage() const noexcept { return m_nextPage; }
    [[nodiscard]] std::exception_ptr lastError() const { return m_lastError; }

    // Loads every page of the scope. With keepStale and items held, the old items stay visible
    // until the new list is complete (and stay when it fails); otherwise the list starts empty
    // and grows page by page. A start while a load runs adds no second request loop. `notify`
    // is called after each visible change. Failures are kept in lastError, never thrown.
    QCoro::Task<void> startLoading(std::optional<QString> spaceId, bool isDeleted, bool keepStale,
                                   Notify notify);

private:
    QCoro::Task<void> loadAllPages(Notify notify);
    QCoro::Task<void> reloadPreservingStale(Notify notify);

    TagFlatListFetch m_fetch = tagFlatListWithNoteCountFn();
    std::vector<core_bridge::TagFlatListItem> m_items;
    bool m_loading = false;
    bool m_hasMore = true;
    uint32_t m_nextPage = 1;
    std::exception_ptr m_lastError;
    std::optional<QString> m_spaceId;
    bool m_isDeleted = false;
};

} // namespace mirt::spaces
