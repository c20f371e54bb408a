#pragma once

#include <QString>

namespace mirt::settings {

// How the settings home list opens its pages; the routed settings and the settings modal
// each hand it their own.
class SettingsSubpageNavigation {
public:
    virtual ~SettingsSubpageNavigation() = default;

    virtual void openLanguage() = 0;
    virtual void openTheme() = 0;
    virtual void openFont() = 0;
    virtual void openExport() = 0;
    virtual void openImport() = 0;
    virtual void openDeploy() = 0;
    // Shows `url` in the in-app browser over the main window.
    virtual void openWebPage(const QString& url) = 0;

    // The application route of the in-app browser for `url`.
    [[nodiscard]] static QString webBrowserLocation(const QString& url);
};

} // namespace mirt::settings
