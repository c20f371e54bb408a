/*
 * Joins the settings home list, the router's navigation and the scrolling page frame in one
 * constructor, then queues the opening event. After that the frame handles going back and language
 * changes by itself, and the screen only keeps a pointer to the list.
 */
#include "settings/settings_screen.h"

#include "analytics/analytics_service_provider.h"
#include "platform/frame_scheduler.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "settings/router_settings_subpage_navigation.h"
#include "settings/settings_home_list_body.h"
#include "settings/settings_route_page_frame.h"

#include <QPointer>
#include <QVBoxLayout>

namespace mirt::settings {

SettingsScreen::SettingsScreen(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsScreen"));
    const SettingsEnvironment& environment = container.read(settingsEnvironmentProvider);
    m_list = new SettingsHomeListBody(
        container, std::make_shared<RouterSettingsSubpageNavigation>(environment), false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The list is made without a parent; the frame's scroll area becomes its owner.
    auto* frame = new SettingsRoutePageFrame(platform::localized("Settings", "设置"), m_list,
                                             environment.popRoute, this);
    frame->followLanguage([] { return platform::localized("Settings", "设置"); });
    column->addWidget(frame);

    auto* frames = new platform::FrameScheduler(this, this);
    QPointer<SettingsScreen> guard(this);
    platform::ProviderContainer* scope = &container;
    // The callback can run after the screen is gone, and then reports nothing. The container is
    // held by plain pointer, so it must outlive a screen whose callback is still waiting.
    frames->addPostFrameCallback([guard, scope] {
        if (guard)
            scope->read(analytics::analyticsServiceProvider).trackEvent(QString::fromLatin1(kOpenEvent));
    });
}

} // namespace mirt::settings
