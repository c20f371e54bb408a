/*
 * Forwards each settings location to the environment's pushRoute and drops its result; without a
 * pushRoute, opening a page does nothing.
 */
#include "settings/router_settings_subpage_navigation.h"

namespace mirt::settings {

RouterSettingsSubpageNavigation::RouterSettingsSubpageNavigation(SettingsEnvironment environment)
    : m_environment(std::move(environment))
{}

void RouterSettingsSubpageNavigation::push(const QString& location)
{
    if (m_environment.pushRoute)
        (void)m_environment.pushRoute(location);
}

} // namespace mirt::settings
