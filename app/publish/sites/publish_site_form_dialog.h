#pragma once

#include "core_bridge/publish_records.h"
#include "publish/sites/publish_site_form_result.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

// The site form in an adaptive modal (full screen on narrow windows) with two pages: the form
// at "/" and the theme picker at "/theme".
class PublishSiteFormDialog final {
public:
    struct Request {
        std::optional<core_bridge::PublishSiteListItem> existing;
        std::optional<QString> initialConfigJson;
        std::optional<QString> initialContentTagRoot;
        std::optional<QString> initialSpaceId;
    };

    // A result after a save; none when the form was closed, or when `context` is gone or has
    // no state container.
    [[nodiscard]] static QCoro::Task<std::optional<PublishSiteFormResult>> show(QWidget* context,
                                                                                Request request);
};

// A new site through the form; the success toast when it was saved and `context` still shows.
QCoro::Task<void> openPublishSiteCreateFlow(QWidget* context);

} // namespace mirt::publish
