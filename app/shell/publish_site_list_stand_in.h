#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

namespace mirt::shell {

// What the home screen reads of the publish site list.
struct PublishSiteListStandInState {
    // The site preview fills the narrow page (loading, an error for a selected site, or an
    // active site with a preview address).
    bool narrowPreviewSurfaceVisible = false;
    int refreshCount = 0;
    int publishTabVisibleCount = 0;

    bool operator==(const PublishSiteListStandInState&) const = default;
};

// Stand-in for the publish site list holder until publishing is built: it lists no sites,
// never shows a preview and records the home screen's calls.
class PublishSiteListStandIn final : public platform::Notifier<PublishSiteListStandInState> {
public:
    explicit PublishSiteListStandIn(QObject* parent = nullptr) : Notifier({}, parent) {}

    void refresh()
    {
        auto next = state();
        ++next.refreshCount;
        setState(next);
    }
    void notifyPublishTabVisible()
    {
        auto next = state();
        ++next.publishTabVisibleCount;
        setState(next);
    }
};

inline const platform::Provider<PublishSiteListStandIn> publishSiteListProvider{
    "publishSiteListProvider"};

} // namespace mirt::shell
