#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

#include <qcoro/qcorotask.h>

namespace mirt::settings {

struct SearchIndexRebuildStatusState {
    // A rebuild of the full-text index is running in the core.
    bool inProgress = false;

    bool operator==(const SearchIndexRebuildStatusState&) const = default;
};

// Whether the core is rebuilding its search index, as last asked; kept for the life of the
// process so that every search-index row sees the same answer.
class SearchIndexRebuildStatusNotifier final
    : public platform::Notifier<SearchIndexRebuildStatusState> {
public:
    explicit SearchIndexRebuildStatusNotifier(QObject* parent = nullptr);

    // Asks the core; the state changes only when the answer differs. A failing query is
    // logged and leaves the last known state.
    QCoro::Task<void> refreshFromCore();
};

inline const platform::Provider<SearchIndexRebuildStatusNotifier>
    searchIndexRebuildStatusProvider{"searchIndexRebuildStatusProvider"};

} // namespace mirt::settings
