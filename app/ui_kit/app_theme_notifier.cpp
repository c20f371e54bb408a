/*
 * Holds the current theme and finds the one that applies to a widget. install() stores the theme
 * silently, runs the style callback and then emits changed() itself, while an ordinary setState()
 * notifies through the base class.
 */
#include "ui_kit/app_theme_notifier.h"

#include "ui_kit/app_style.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"
#include "ui_kit/provider_scope.h"

namespace mirt::ui_kit {

AppThemeNotifier::AppThemeNotifier(QObject* parent) : Notifier(fallback(), parent) {}

void AppThemeNotifier::install(AppTheme theme, const std::function<void(const AppTheme&)>& applyStyle)
{
    // Compared before setState() overwrites the old theme. Installing an equal theme still runs
    // applyStyle but emits nothing.
    const bool differs = !(state() == theme);
    m_quiet = true;
    setState(std::move(theme));
    m_quiet = false;
    if (applyStyle)
        applyStyle(state());
    if (differs)
        emit changed();
}

bool AppThemeNotifier::updateShouldNotify(const AppTheme& previous, const AppTheme& next) const
{
    return !m_quiet && Notifier::updateShouldNotify(previous, next);
}

AppTheme AppThemeNotifier::fallback()
{
    return DesktopCompactThemeApply::applyIfNeeded(
        AppTheme::base(AppBrightness::light), DesktopCompactTypography::userScaleForTextSize(14));
}

AppTheme AppThemeNotifier::of(const QWidget* widget)
{
    // A provider container found for the widget wins over the application-wide theme.
    if (platform::ProviderContainer* container = ProviderScope::containerOf(widget))
        return container->read(appThemeProvider).state();
    // Widgets not yet placed in a window (pages being built) take the installed theme.
    if (const auto& applied = AppStyle::appliedTheme())
        return *applied;
    return fallback();
}

} // namespace mirt::ui_kit
