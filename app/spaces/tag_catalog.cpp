/*
 * Caches one tag list per key for the whole process and runs the loads of each entry strictly one
 * after another. ensureLoaded() joins or starts a load, while reload() always asks for a new one;
 * both lead to startLoad(), which starts the runLoads() coroutine or queues a single load behind
 * it. runLoads() repeats until nothing is queued and finishes the promise of each round. Nothing
 * here is locked, so calls must come from one thread.
 */
#include "spaces/tag_catalog.h"

#include "platform/logging.h"

#include <QHash>
#include <QPointer>
#include <QPromise>
#include <algorithm>

MIRT_LOGGING_CATEGORY(lcTagCatalog, "mirt.spaces.tag_catalog")

namespace mirt::spaces {

namespace {

std::vector<std::unique_ptr<TagCatalogEntry>>& catalogEntries()
{
    // Held by pointer so that references from obtain() stay valid when the vector grows.
    static std::vector<std::unique_ptr<TagCatalogEntry>> entries;
    return entries;
}

QFuture<void> finishedFuture()
{
    QPromise<void> promise;
    promise.start();
    // Qt cancels the future of a promise destroyed unfinished.
    promise.finish();
    return promise.future();
}

} // namespace

size_t qHash(const TagCatalogKey& key, size_t seed) noexcept
{
    // has_value() is hashed as well because value_or() merges a missing id with an empty one,
    // which operator== keeps apart.
    return qHashMulti(seed, key.spaceId.has_value(), key.spaceId.value_or(QString()),
                      key.isDeleted);
}

TagCatalogEntry::TagCatalogEntry(TagCatalogKey key, QObject* parent)
    : QObject(parent), m_key(std::move(key))
{}

std::vector<core_bridge::TagFlatListItem> TagCatalogEntry::items() const
{
    return m_loader->items();
}

bool TagCatalogEntry::hasLoadError() const
{
    return m_loader->lastError() != nullptr;
}

bool TagCatalogEntry::isLoading() const
{
    return m_loader->isLoading();
}

QFuture<void> TagCatalogEntry::ensureLoaded()
{
    if (m_loaded && !hasLoadError()) {
        return finishedFuture();
    }
    if (m_inFlight) {
        return *m_inFlight;
    }
    return startLoad(false);
}

QFuture<void> TagCatalogEntry::reload(bool keepStaleUntilDone)
{
    // Cleared even when the old items stay visible, so ensureLoaded() waits for the new load and
    // does not accept the old list.
    m_loaded = false;
    return startLoad(keepStaleUntilDone);
}

QFuture<void> TagCatalogEntry::retry()
{
    return reload(false);
}

QFuture<void> TagCatalogEntry::startLoad(bool keepStale)
{
    if (m_running) {
        // The running load may have read the list before the change that asks for this one.
        if (!m_queued) {
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            m_queued = QueuedLoad{keepStale, std::move(promise)};
        } else {
            // One caller that wants the list emptied decides for all who share the queued load.
            m_queued->keepStale = m_queued->keepStale && keepStale;
        }
        // Later callers wait for the queued load; those of the running one keep their earlier
        // future.
        m_inFlight = m_queued->promise->future();
        return *m_inFlight;
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Both are set before runLoads(), which executes at once up to its first suspension and may
    // emit changed() to views that call back in.
    m_running = true;
    m_inFlight = promise->future();
    // Runs on by itself; the entry lives for the whole process.
    (void)runLoads(keepStale, promise);
    // Taken from the promise because a load that ended at once has already reset m_inFlight.
    return promise->future();
}

QCoro::Task<void> TagCatalogEntry::runLoads(bool keepStale, std::shared_ptr<QPromise<void>> promise)
{
    // These locals outlive the entry if it is destroyed during the wait; after co_await its
    // members are reached only through the checked pointer.
    const std::shared_ptr<TagFlatLoader> loader = m_loader;
    const TagCatalogKey key = m_key;
    const QPointer<TagCatalogEntry> self(this);
    for (;;) {
        try {
            auto load = loader->startLoading(key.spaceId, key.isDeleted, keepStale, [self] {
                if (self) {
                    emit self->changed();
                }
            });
            co_await std::move(load);
        } catch (...) {
            qCCritical(lcTagCatalog).noquote()
                << QStringLiteral("Loading the tag catalogue raised:")
                << platform::Logging::describe(std::current_exception());
        }
        if (!self) {
            promise->finish();
            co_return;
        }
        if (!self->m_queued) {
            break;
        }
        // A reload was asked for meanwhile: this list may be out of date, so it does not count
        // as loaded; the queued reload runs now.
        QueuedLoad next = std::move(*self->m_queued);
        // Emptied before finish(), whose continuations may run immediately: a reload they request
        // must find a free slot.
        self->m_queued.reset();
        promise->finish();
        promise = std::move(next.promise);
        keepStale = next.keepStale;
    }
    if (loader->lastError() == nullptr) {
        self->m_loaded = true;
    }
    // The state is settled before anyone is told, so a listener that calls reload() starts a new
    // run. The future finishes the same way after a failed load and does not report the error.
    self->m_running = false;
    self->m_inFlight.reset();
    emit self->changed();
    promise->finish();
}

TagCatalogEntry& TagCatalog::obtain(const std::optional<QString>& spaceId, bool isDeleted)
{
    const TagCatalogKey key{spaceId, isDeleted};
    auto& entries = catalogEntries();
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&key](const auto& entry) { return entry->key() == key; });
    if (it != entries.end()) {
        return **it;
    }
    entries.push_back(std::make_unique<TagCatalogEntry>(key));
    return *entries.back();
}

void TagCatalog::invalidate(const std::optional<QString>& spaceId)
{
    // A copy: a reload may notify views that obtain new entries.
    for (TagCatalogEntry* entry : entries()) {
        // A given id matches its normal and deleted entries, but not the all-notes ones, which
        // have no id.
        if (!spaceId || entry->key().spaceId == spaceId) {
            (void)entry->reload(true);
        }
    }
}

std::vector<TagCatalogEntry*> TagCatalog::entries()
{
    std::vector<TagCatalogEntry*> all;
    for (const auto& entry : catalogEntries()) {
        all.push_back(entry.get());
    }
    return all;
}

void TagCatalog::resetForTesting()
{
    // References obtained earlier dangle after this.
    catalogEntries().clear();
}

} // namespace mirt::spaces
