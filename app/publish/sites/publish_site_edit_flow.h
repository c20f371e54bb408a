#pragma once

#include "core_bridge/core_lib_api.h"
#include "core_bridge/publish_records.h"
#include "publish/sites/publish_site_form_dialog.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

// What the edit flow uses besides the list holder; empty members take the real ones.
struct PublishSiteEditFlowServices {
    std::function<QCoro::Task<std::optional<PublishSiteFormResult>>(
        QWidget* context, PublishSiteFormDialog::Request request)>
        showForm;
    std::function<core_bridge::CoreLibApi&()> api;
};

// Edits a site: loads its stored detail, shows the form with it, and after a save shows the
// success toast and restarts the preview cold when the site is the active one. When the detail
// cannot be loaded no form is shown (saving it would replace the stored configuration and root
// tag with empty ones); an error toast says why.
QCoro::Task<void> openPublishSiteEditFlow(QWidget* context, platform::ProviderContainer& container,
                                          core_bridge::PublishSiteListItem site,
                                          PublishSiteEditFlowServices services = {});

} // namespace mirt::publish
