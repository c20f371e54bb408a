/*
 * Holds the chosen theme mode and keeps it in the preferences under one key. The constructor
 * defers loadStoredMode, and loadStoredModeNow runs the same read earlier; two flags make
 * whichever comes later do nothing.
 */
#include "ui_kit/theme_mode_notifier.h"

#include "platform/deferred.h"
#include "platform/logging.h"

namespace mirt::ui_kit {

namespace {
MIRT_LOGGING_CATEGORY(lcThemeMode, "mirt.ui_kit.ThemeModeNotifier")
}

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("system");
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("light");
}

std::optional<ThemeMode> themeModeFromName(const QString& name)
{
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        if (themeModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

ThemeModeNotifier::ThemeModeNotifier(platform::PreferencesStore& preferences, QObject* parent)
    : Notifier(ThemeMode::light, parent), m_preferences(preferences)
{
    platform::defer(this, [this] { loadStoredMode(); });
}

void ThemeModeNotifier::setTheme(ThemeMode mode)
{
    // Raised before anything else, so a deferred read still to come cannot replace this choice,
    // even if saving it fails.
    m_chosenBeforeLoad = true;
    setState(mode);
    try {
        m_preferences.setString(QString::fromLatin1(kPreferenceKey), themeModeName(mode));
    } catch (const std::exception& e) {
        qCCritical(lcThemeMode).noquote() << "Saving the theme setting failed:" << e.what();
    }
}

void ThemeModeNotifier::loadStoredModeNow()
{
    loadStoredMode();
}

void ThemeModeNotifier::loadStoredMode()
{
    if (m_chosenBeforeLoad || m_loaded)
        return;
    // Set before the read, so a failed attempt is not repeated by the deferred call.
    m_loaded = true;
    std::optional<QString> stored;
    try {
        stored = m_preferences.getString(QString::fromLatin1(kPreferenceKey));
    } catch (const std::exception& e) {
        qCCritical(lcThemeMode).noquote() << "Reading the theme setting failed:" << e.what();
        setState(ThemeMode::light);
        return;
    }
    // Nothing stored keeps the initial light mode without a log entry.
    if (!stored)
        return;
    if (const auto mode = themeModeFromName(*stored)) {
        setState(*mode);
        return;
    }
    // Only the state falls back to light here; the unknown text stays stored until setTheme writes
    // over it.
    qCWarning(lcThemeMode).noquote()
        << QStringLiteral("无效的主题设置: ") + *stored + QStringLiteral("，已重置为浅色模式");
    setState(ThemeMode::light);
}

} // namespace mirt::ui_kit
