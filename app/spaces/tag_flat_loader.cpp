/*
 * Fetches a tag list page by page in coroutines and reports progress through a callback.
 * startLoading() stores the scope and picks one of two loops: one empties the list and grows it in
 * place, the other collects the pages aside and replaces the list at the end. Both loops share
 * m_loading as their guard, so a second one returns at once, and both turn a failed fetch into
 * m_lastError.
 */
#include "spaces/tag_flat_loader.h"

#include "core_bridge/core_lib.h"
#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcTagFlatLoader, "mirt.spaces.tag_catalog")

namespace mirt::spaces {

namespace {

void logFailure(const std::exception_ptr& failure, const std::optional<QString>& spaceId,
                bool isDeleted)
{
    qCCritical(lcTagFlatLoader).noquote()
        << QStringLiteral("Loading the tag list failed: spaceId=%1, isDeleted=%2, error:")
               .arg(spaceId.value_or(QStringLiteral("<all>")))
               .arg(isDeleted)
        << platform::Logging::describe(failure);
}

} // namespace

TagFlatListFetch& tagFlatListWithNoteCountFn()
{
    // Returned by reference so it can be replaced; a loader copies it when constructed, so a later
    // replacement leaves that loader unchanged.
    static TagFlatListFetch fetch = [](std::optional<QString> spaceId, bool isDeleted,
                                       uint32_t page) {
        return core_bridge::coreApi().tagFlatListWithNoteCount(std::move(spaceId), isDeleted,
                                                               page);
    };
    return fetch;
}

QCoro::Task<void> TagFlatLoader::startLoading(std::optional<QString> spaceId, bool isDeleted,
                                              bool keepStale, Notify notify)
{
    m_spaceId = std::move(spaceId);
    m_isDeleted = isDeleted;
    m_lastError = nullptr;
    // An empty list has nothing stale to keep, so it takes the growing path even with keepStale.
    if (keepStale && !m_items.empty()) {
        auto reload = reloadPreservingStale(std::move(notify));
        co_await std::move(reload);
        co_return;
    }
    if (m_loading) {
        // The running loop finishes with the pages it fetches; the list is not emptied under it.
        co_return;
    }
    m_items.clear();
    m_hasMore = true;
    m_nextPage = 1;
    auto load = loadAllPages(std::move(notify));
    co_await std::move(load);
}

QCoro::Task<void> TagFlatLoader::loadAllPages(Notify notify)
{
    if (m_loading || !m_hasMore) {
        co_return;
    }
    m_loading = true;
    // Called unchecked, so notify must hold a function.
    notify();
    try {
        while (m_hasMore) {
            // The request is made before it is awaited: no temporaries live across the await.
            auto request = m_fetch(m_spaceId, m_isDeleted, m_nextPage);
            const core_bridge::TagFlatListOut page = co_await std::move(request);
            m_items.insert(m_items.end(), page.items->begin(), page.items->end());
            m_hasMore = page.hasMore;
            // The page the core answered, not the one asked for, decides what comes next.
            m_nextPage = page.page + 1;
            notify();
        }
        m_lastError = nullptr;
    } catch (...) {
        // Pages already added stay in m_items. Listeners hear of the error while isLoading() is
        // still true, and once more when it is false.
        m_lastError = std::current_exception();
        logFailure(m_lastError, m_spaceId, m_isDeleted);
        notify();
    }
    m_loading = false;
    notify();
}

QCoro::Task<void> TagFlatLoader::reloadPreservingStale(Notify notify)
{
    if (m_loading) {
        co_return;
    }
    m_loading = true;
    notify();
    try {
        // Gathered apart from m_items, so a failure on page 3 drops pages 1 and 2 and the old list
        // stays whole.
        std::vector<core_bridge::TagFlatListItem> fresh;
        bool hasMore = true;
        uint32_t nextPage = 1;
        while (hasMore) {
            auto request = m_fetch(m_spaceId, m_isDeleted, nextPage);
            const core_bridge::TagFlatListOut page = co_await std::move(request);
            fresh.insert(fresh.end(), page.items->begin(), page.items->end());
            hasMore = page.hasMore;
            nextPage = page.page + 1;
        }
        m_items = std::move(fresh);
        // The loop ends normally only after the last page; with pages answered as 1 to 3,
        // m_nextPage becomes 4.
        m_hasMore = false;
        m_nextPage = nextPage;
        m_lastError = nullptr;
    } catch (...) {
        m_lastError = std::current_exception();
        logFailure(m_lastError, m_spaceId, m_isDeleted);
    }
    m_loading = false;
    notify();
}

} // namespace mirt::spaces
