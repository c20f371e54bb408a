/*
 * Routes the settings list's requests: page routes go to the ModalNavigator found from the root
 * page, while a web address closes the modal and is handed to the environment's pushRoute a frame
 * later. Both widgets are held as QPointer, so a request that comes after one is gone skips the
 * step that needs it.
 */
#include "settings/adaptive_modal_settings_navigation.h"

#include "platform/frame_scheduler.h"
#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/modal_navigator.h"

namespace mirt::settings {

AdaptiveModalSettingsNavigation::AdaptiveModalSettingsNavigation(QWidget* openingContext,
                                                                 QWidget* rootPage,
                                                                 SettingsEnvironment environment)
    : m_openingContext(openingContext), m_rootPage(rootPage),
      m_environment(std::move(environment))
{}

void AdaptiveModalSettingsNavigation::push(const QString& route)
{
    if (!m_rootPage)
        return;
    if (ui_kit::ModalNavigator* navigator = ui_kit::ModalNavigator::of(m_rootPage))
        navigator->pushNamed(route);
}

void AdaptiveModalSettingsNavigation::openWebPage(const QString& url)
{
    // The callback below runs a frame later, so it gets its own copy of the function and does not
    // touch this object.
    const auto pushRoute = m_environment.pushRoute;
    if (m_rootPage) {
        if (ui_kit::AdaptiveModalScope* modal = ui_kit::AdaptiveModalScope::maybeOf(m_rootPage))
            modal->close();
    }
    QWidget* context = m_openingContext.data();
    if (context == nullptr || !pushRoute)
        return;
    // The browser opens on the main window once the modal is gone from it.
    auto* frames = new platform::FrameScheduler(context->window(), context);
    QPointer<QWidget> guard(context);
    const QString location = webBrowserLocation(url);
    frames->addPostFrameCallback([guard, frames, pushRoute, location] {
        // Deleted later rather than at once, because the scheduler's own callback is still
        // running.
        frames->deleteLater();
        if (guard)
            (void)pushRoute(location);
    });
}

} // namespace mirt::settings
