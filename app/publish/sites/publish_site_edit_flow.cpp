/*
 * Runs the edit of one site as a single coroutine: load the detail, show the form, then report the
 * save and refresh the preview. It suspends at each of these awaits, so the site and services are
 * taken by value to live in the coroutine frame, while the widget and container are watched
 * through guarded pointers.
 */
#include "publish/sites/publish_site_edit_flow.h"

#include "core_bridge/core_lib.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "ui_kit/toast.h"

#include <QPointer>
#include <QWidget>

MIRT_LOGGING_CATEGORY(lcSiteEditFlow, "mirt.publish.site_edit_flow")

namespace mirt::publish {

QCoro::Task<void> openPublishSiteEditFlow(QWidget* context, platform::ProviderContainer& container,
                                          core_bridge::PublishSiteListItem site,
                                          PublishSiteEditFlowServices services)
{
    // Either object may be destroyed while the coroutine is suspended, so both are checked again
    // after the awaits that precede their use.
    QPointer<QWidget> guard(context);
    QPointer<platform::ProviderContainer> containerGuard(&container);
    core_bridge::CoreLibApi& api = services.api ? services.api() : core_bridge::coreApi();
    core_bridge::PublishSiteDetail detail;
    try {
        detail = co_await api.publishSiteGet(static_cast<uint32_t>(site.id));
    } catch (...) {
        // The exception is captured once, so the log entry and the toast describe the same
        // failure.
        const auto failure = std::current_exception();
        platform::Logging::logFailure(lcSiteEditFlow(),
                                      QStringLiteral("加载发布站点详情失败 siteId=%1").arg(site.id),
                                      failure);
        if (guard) {
            ui_kit::showToast(guard,
                              platform::localized("Failed to load site details: ",
                                                  "加载站点详情失败: ") +
                                  platform::Logging::describe(failure),
                              ui_kit::ToastKind::error);
        }
        co_return;
    }
    if (!guard || !containerGuard)
        co_return;
    PublishSiteFormDialog::Request request;
    request.existing = site;
    // The list item lacks the stored configuration and root tag, so these come from the loaded
    // detail.
    request.initialConfigJson = detail.configJson;
    request.initialContentTagRoot = detail.contentTagRoot;
    request.initialSpaceId = site.spaceId;
    const auto result = services.showForm ? co_await services.showForm(guard, std::move(request))
                                          : co_await PublishSiteFormDialog::show(guard, std::move(request));
    // An empty result means nothing was saved, so there is no toast and no restart.
    if (!result || !guard || !containerGuard)
        co_return;
    ui_kit::showToast(guard, platform::localized("Publish site updated", "已更新发布站点"),
                      ui_kit::ToastKind::success);
    auto& list = containerGuard->read(publishSiteListProvider);
    // Read after the form has closed, so a site that became active or inactive in the meantime is
    // judged by its present state.
    if (list.state().activeSiteId == site.id)
        co_await list.coldRestartPreview();
}

} // namespace mirt::publish
