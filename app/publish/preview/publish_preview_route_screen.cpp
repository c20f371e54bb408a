/*
 * Wraps a narrow-route preview experience in a page and starts the preview of one site. The
 * constructor builds the widgets and queues `bootstrap()` on the event loop, which then works
 * through the shared site list notifier. The container is kept by reference, so it must outlive
 * the page.
 */
#include "publish/preview/publish_preview_route_screen.h"

#include "analytics/analytics_service_provider.h"
#include "platform/frame_scheduler.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "publish/preview/publish_preview_experience.h"
#include "publish/sites/publish_site_list_notifier.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcPreviewRoute, "mirt.publish.preview_route")

namespace mirt::publish {

PublishPreviewRouteScreen::PublishPreviewRouteScreen(platform::ProviderContainer& container,
                                                     int32_t siteId, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_container(container), m_siteId(siteId), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("PublishPreviewRouteScreen"));
    QPointer<PublishPreviewRouteScreen> guard(this);
    m_experience = new PublishPreviewExperience(
        container, PublishPreviewPresentation::narrowRoute, false,
        [guard] {
            if (guard && guard->m_hooks.closePage)
                guard->m_hooks.closePage();
        },
        {}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_experience);
    // After the first frame.
    QTimer::singleShot(0, this, [guard] {
        // The returned task is dropped on purpose: the coroutine keeps running by itself and logs
        // a failed start in its own catch block.
        if (guard)
            (void)guard->bootstrap();
    });
}

QCoro::Task<void> PublishPreviewRouteScreen::bootstrap()
{
    if (m_bootstrapped)
        co_return;
    // Set before the first suspension, so a second call made while the preview is still starting
    // returns at once.
    m_bootstrapped = true;
    QPointer<PublishPreviewRouteScreen> guard(this);
    // The copy lives in the coroutine frame, so the error message can be built after the
    // `co_await` without reading a member.
    const int32_t siteId = m_siteId;
    m_container.read(analytics::analyticsServiceProvider)
        .trackEvent(QStringLiteral("publish_preview_open"));
    try {
        if (m_hooks.showPublishTab)
            m_hooks.showPublishTab();
        auto& list = m_container.read(publishSiteListProvider);
        const PublishSiteListState& state = list.state();
        // A session already running for this site is left as it is. With site 7 active, opening 7
        // ends here, while opening 9 goes on to start 9.
        if (state.hasActiveSession() && state.activeSiteId == siteId)
            co_return;
        list.beginNarrowPreviewSurface(siteId);
        co_await list.startPreview(siteId);
    } catch (...) {
        platform::Logging::logFailure(
            lcPreviewRoute(), QStringLiteral("深链接发布预览 bootstrap 失败 siteId=%1").arg(siteId),
            std::current_exception());
    }
    (void)guard;
}

} // namespace mirt::publish
