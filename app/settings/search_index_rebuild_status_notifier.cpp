/*
 * Asks the core once per call whether its search index is being rebuilt and publishes the answer
 * as state; nothing here polls.
 */
#include "settings/search_index_rebuild_status_notifier.h"

#include "core_bridge/core_lib.h"
#include "platform/logging.h"

#include <QPointer>

MIRT_LOGGING_CATEGORY(lcSearchIndexStatus, "mirt.settings.search_index")

namespace mirt::settings {

SearchIndexRebuildStatusNotifier::SearchIndexRebuildStatusNotifier(QObject* parent)
    : Notifier(SearchIndexRebuildStatusState{}, parent)
{}

QCoro::Task<void> SearchIndexRebuildStatusNotifier::refreshFromCore()
{
    // The notifier can be destroyed while the query is awaited, so setState() is reached only if
    // the guard still points to it.
    QPointer<SearchIndexRebuildStatusNotifier> guard(this);
    try {
        const bool running = co_await core_bridge::coreApi().searchIndexRebuildInProgress();
        if (guard)
            setState(SearchIndexRebuildStatusState{running});
    } catch (...) {
        platform::Logging::logFailure(lcSearchIndexStatus(),
                                      QStringLiteral("Search index status query failed: "),
                                      std::current_exception());
    }
}

} // namespace mirt::settings
