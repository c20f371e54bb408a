#pragma once

#include "settings/settings_environment.h"
#include "settings/settings_subpage_navigation.h"

namespace mirt::settings {

// The routed settings: each page is a child route of "/settings" pushed on the application's
// router; web pages open in the in-app browser route.
class RouterSettingsSubpageNavigation final : public SettingsSubpageNavigation {
public:
    explicit RouterSettingsSubpageNavigation(SettingsEnvironment environment);

    void openLanguage() override { push(QStringLiteral("/settings/language")); }
    void openTheme() override { push(QStringLiteral("/settings/theme")); }
    void openFont() override { push(QStringLiteral("/settings/font")); }
    void openExport() override { push(QStringLiteral("/settings/export")); }
    void openImport() override { push(QStringLiteral("/settings/import")); }
    void openDeploy() override { push(QStringLiteral("/settings/deploy")); }
    void openWebPage(const QString& url) override { push(webBrowserLocation(url)); }

private:
    void push(const QString& location);

    SettingsEnvironment m_environment;
};

} // namespace mirt::settings
