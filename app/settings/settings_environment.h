#pragma once

#include "platform/provider.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace mirt::platform {
class NotifierBase;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::settings {

class SettingsUpdateController;

// The application's version as the package gives it.
struct SettingsVersionInfo {
    QString version;
    QString buildNumber;
};

// What the settings need of the layers above them (the router, the interface language, the
// package, the update controller, the deploy page). The application frame fills it in when it
// starts; every member may be left empty, and the settings then do without it.
struct SettingsEnvironment {
    // Pushes an application route ("/settings/language", "/webBrowser?url=…").
    std::function<bool(const QString& location)> pushRoute;
    // Leaves the current routed page.
    std::function<void()> popRoute;

    // The chosen interface language as a tag ("en-US", "zh-CN"); none follows the system.
    std::function<std::optional<QString>()> localeTag;
    // Stores the choice (none clears it).
    std::function<void(const std::optional<QString>& tag)> setLocaleTag;
    // Emits changed() when the choice changes.
    platform::NotifierBase* localeNotifier = nullptr;

    // Legal pages for the language in effect; a local copy (a file address) opens through
    // openLocalDocument, since the in-app browser shows web pages only.
    std::function<QUrl()> privacyPolicyUrl;
    std::function<QUrl()> termsOfServiceUrl;
    std::function<bool(const QUrl& address)> openLocalDocument;

    // The installed version; none while unknown.
    std::function<std::optional<SettingsVersionInfo>()> packageInfo;

    // The interface font (none: the system font) and text size in logical pixels.
    std::function<std::optional<QString>()> interfaceFontId;
    std::function<int()> interfaceTextSize;
    // Emit changed() when the font or the text size changes.
    platform::NotifierBase* fontNotifier = nullptr;
    platform::NotifierBase* textSizeNotifier = nullptr;

    // The application's update controller; null while updates are not available.
    std::function<SettingsUpdateController*()> updateController;

    // The documents root the core works in (notes exchange); empty while unknown.
    std::function<QString()> documentsRoot;

    // Pages owned by higher layers, by name ("deploy"); null falls back to a page that says it
    // is not available yet.
    std::function<QWidget*(const QString& page, bool isInSettingsModal)> externalPage;
};

// The frame overrides this with the real environment.
inline const platform::Provider<SettingsEnvironment> settingsEnvironmentProvider{
    "settingsEnvironmentProvider"};

} // namespace mirt::settings
