#pragma once

#include "settings/settings_environment.h"
#include "settings/settings_subpage_navigation.h"

#include <QPointer>
#include <QWidget>

namespace mirt::settings {

// The settings modal: pages are pushed on the modal's own page stack; a web page closes the
// modal first and opens the in-app browser over the main window after the next frame, when the
// view that opened the settings still exists.
class AdaptiveModalSettingsNavigation final : public SettingsSubpageNavigation {
public:
    AdaptiveModalSettingsNavigation(QWidget* openingContext, QWidget* rootPage,
                                    SettingsEnvironment environment);

    void openLanguage() override { push(QStringLiteral("/language")); }
    void openTheme() override { push(QStringLiteral("/theme")); }
    void openFont() override { push(QStringLiteral("/font")); }
    void openExport() override { push(QStringLiteral("/export")); }
    void openImport() override { push(QStringLiteral("/import")); }
    void openDeploy() override { push(QStringLiteral("/deploy")); }
    void openWebPage(const QString& url) override;

    void setRootPage(QWidget* rootPage) { m_rootPage = rootPage; }

private:
    void push(const QString& route);

    QPointer<QWidget> m_openingContext;
    QPointer<QWidget> m_rootPage;
    SettingsEnvironment m_environment;
};

} // namespace mirt::settings
