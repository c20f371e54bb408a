#pragma once

#include "core_bridge/core_lib_api.h"
#include "platform/async_value.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "platform/provider_container.h"
#include "spaces/space_list_links.h"
#include "spaces/space_list_state.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::spaces {

using SpaceListValue = platform::AsyncValue<SpaceListWithCountOut>;

// The application's copy of the user's spaces with their note counts, and the one place that
// sends space changes to the core. Released when no screen watches it; a load that finishes
// after the release is dropped. Reloads silently whenever the note list settles, so counts
// stay current without flashing the loading form. GUI thread only.
class SpaceListNotifier final : public platform::Notifier<SpaceListValue> {
    Q_OBJECT
public:
    using ApiSource = std::function<core_bridge::CoreLibApi&()>;

    // Starts the first load at once (an empty list, without calling the core, while the core
    // is not ready).
    explicit SpaceListNotifier(SpaceListLinks& links, ApiSource api = {});

    // A load that shows the loading form first; never fails (a failure is the error state).
    QCoro::Task<void> refresh();
    // The core's error propagates and nothing is reloaded; on success the list is refreshed.
    QCoro::Task<void> createSpace(QString name);
    QCoro::Task<void> updateSpace(QString spaceId, QString name);
    QCoro::Task<void> deleteSpace(QString spaceId);
    // Shows the new order at once, then tells the core; a refusal puts back the exact previous
    // state and propagates. nextId: the space now after the moved one; prevId: the one before
    // (prevId wins when both are given). Without a list, or for an unlisted id, only refreshes.
    QCoro::Task<void> updateOrder(QString movedId, std::optional<QString> nextId,
                                  std::optional<QString> prevId);

    // The failure behind the error state, with the stack where it was caught.
    [[nodiscard]] std::exception_ptr lastError() const { return m_lastError; }
    [[nodiscard]] const QString& lastErrorStackTrace() const { return m_lastErrorStack; }

private:
    QCoro::Task<void> loadDirectories(bool forceLoading);
    void applyBootstrapUnavailable(const SpaceListLinks::CoreReadiness& readiness);
    void onCoreReadinessChanged();
    void publish(SpaceListValue value);
    [[nodiscard]] core_bridge::CoreLibApi& api() const;

    SpaceListLinks& m_links;
    ApiSource m_api;
    bool m_lastReady = false;
    bool m_hasState = false;
    // Numbers every load and optimistic change; only the newest one's answer is applied.
    quint64 m_generation = 0;
    std::exception_ptr m_lastError;
    QString m_lastErrorStack;
};

inline const platform::Provider<SpaceListNotifier> spaceListNotifierProvider{
    "spaceListNotifierProvider",
    [](platform::ProviderContainer& container) {
        return std::make_unique<SpaceListNotifier>(container.read(spaceListLinksProvider));
    },
    platform::ProviderLifetime::ReleaseWhenUnwatched};

} // namespace mirt::spaces
