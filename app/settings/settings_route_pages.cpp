/*
 * Maps settings route names and short page names to titles and newly built screens. build()
 * handles the home page itself and cuts other route names down to the short name that buildPage()
 * takes. Pages without a screen here are asked of the environment's externalPage, with a
 * placeholder as the last resort.
 */
#include "settings/settings_route_pages.h"

#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "settings/exchange/export_notes_settings_screen.h"
#include "settings/exchange/import_notes_settings_screen.h"
#include "settings/font_settings_screen.h"
#include "settings/language_settings_screen.h"
#include "settings/settings_environment.h"
#include "settings/settings_placeholder_screen.h"
#include "settings/settings_screen.h"
#include "settings/theme_settings_screen.h"

namespace mirt::settings {

// An unknown name gets the general "Settings" title. The returned string does not change
// afterwards, so a caller that follows language switches must ask again.
QString SettingsRoutePages::title(const QString& page)
{
    if (page == QLatin1String("language"))
        return platform::localized("Language", "语言");
    if (page == QLatin1String("theme"))
        return platform::localized("Theme", "主题");
    if (page == QLatin1String("font"))
        return platform::localized("Font", "字体");
    if (page == QLatin1String("export"))
        return platform::localized("Export notes", "导出笔记");
    if (page == QLatin1String("import"))
        return platform::localized("Import notes", "导入笔记");
    if (page == QLatin1String("deploy"))
        return platform::localized("Deploy targets", "部署位置");
    return platform::localized("Settings", "设置");
}

// The screens made here get no parent, so the caller has to put the result into its widget tree.
QWidget* SettingsRoutePages::buildPage(platform::ProviderContainer& container, const QString& page,
                                       bool isInSettingsModal)
{
    if (page == QLatin1String("language"))
        return new LanguageSettingsScreen(container, isInSettingsModal);
    if (page == QLatin1String("theme"))
        return new ThemeSettingsScreen(container, isInSettingsModal);
    if (page == QLatin1String("export"))
        return new ExportNotesSettingsScreen(container, isInSettingsModal);
    if (page == QLatin1String("import"))
        return new ImportNotesSettingsScreen(container, isInSettingsModal);
    if (page == QLatin1String("font"))
        return new FontSettingsScreen(container, isInSettingsModal);
    // Asked only after the five names above, so externalPage cannot replace those screens.
    // "deploy" has a title but no branch here, so it comes this way. An unset function or a null
    // result leads to the placeholder.
    const SettingsEnvironment& environment = container.read(settingsEnvironmentProvider);
    if (environment.externalPage) {
        if (QWidget* external = environment.externalPage(page, isInSettingsModal))
            return external;
    }
    // Only a routed placeholder gets popRoute; in the modal its callback is empty.
    return new SettingsPlaceholderScreen(title(page), isInSettingsModal,
                                         isInSettingsModal ? std::function<void()>{}
                                                           : environment.popRoute);
}

QWidget* SettingsRoutePages::build(platform::ProviderContainer& container, const QString& routeName)
{
    // Matched before the cutting below, which would leave an empty page name.
    if (routeName == QLatin1String("settings"))
        return new SettingsScreen(container);
    // "languageSettings" → "language", "exportNotesSettings" → "export".
    QString page = routeName;
    // The name must end in "Settings", because the last eight characters go whatever they are:
    // "deploySettings" has 14 and leaves "deploy".
    page.chop(int(qstrlen("Settings")));
    if (page.endsWith(QLatin1String("Notes")))
        page.chop(int(qstrlen("Notes")));
    return buildPage(container, page, false);
}

} // namespace mirt::settings
