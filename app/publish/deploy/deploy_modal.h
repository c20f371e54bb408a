#pragma once

#include "publish/deploy/deploy_modal_route_args.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

// The modal where one publish site is deployed: the form at "/", the site's history at
// "/history", the live run at "/progress" and a past run at "/progress-log". It opens on the
// run's progress while one is going or its result has not been seen; closing it never stops
// a run, and forgets a finished one.
class DeployModal final {
public:
    static constexpr const char* kMainRoute = "/";
    static constexpr const char* kHistoryRoute = "/history";
    static constexpr const char* kProgressRoute = "/progress";
    static constexpr const char* kProgressLogRoute = "/progress-log";

    // Completes when the modal has closed; at once when `context` is gone or has no state
    // container. An absent theme or title is "".
    static QCoro::Task<void> show(QWidget* context, int32_t siteId, QString theme, QString title);

    // A page's content changed size: the modal measures its pages again, which it does not do
    // by itself for changes inside a page's scrolling body.
    static void requestRelayout(QWidget* page);

    // The page of a route, in its frame; null for "/progress-log" without its entry.
    [[nodiscard]] static QWidget* buildRoute(platform::ProviderContainer& container,
                                             const DeployModalRouteArgs& args,
                                             const QString& name, const QVariant& arguments);
};

} // namespace mirt::publish
