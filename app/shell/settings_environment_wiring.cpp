/*
 * Connects the layers below the shell to it by overriding three providers: the documents root for
 * fonts, the one for user scripts, and the settings environment. Each override is a factory that
 * returns an object made of callbacks. Most of these callbacks look up the router, the start-up
 * state or a notifier when they are called, so they give the value of that moment. They hold the
 * scope by pointer and the notifiers by reference, so the scope and its notifiers must outlive the
 * objects made here.
 */
#include "shell/settings_environment_wiring.h"

#include "commands/user_script_documents_root.h"
#include "fonts/font_notifier.h"
#include "fonts/ui_font_scale_notifier.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "platform/user_launcher.h"
#include "publish/deploy/deploy_settings_screen.h"
#include "settings/settings_environment.h"
#include "shell/app_package_info.h"
#include "shell/app_routes.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/legal_documents_config.h"
#include "shell/settings_update_controller_adapter.h"
#include "update/app_update_controller_provider.h"
#include "shell/locale_notifier.h"

#include <memory>

namespace mirt::shell {

namespace {

// The language the interface is shown in, for choosing the legal pages.
AppLocale localeInEffect()
{
    // Goes by the language on screen, not by the chosen locale, which may be unset. Any kind that
    // is not Chinese gets the English pages.
    return platform::isChinese(platform::ActiveLocalization::instance().kind())
               ? AppLocale{QStringLiteral("zh"), {}, QStringLiteral("CN")}
               : AppLocale{QStringLiteral("en"), {}, {}};
}

} // namespace

void SettingsEnvironmentWiring::install(platform::ProviderContainer& container)
{
    // Installed fonts live under the documents root the core reported at start-up.
    container.overrideWith(fonts::fontDocumentsRootProvider, [](platform::ProviderContainer& scope) {
        // The closure keeps the scope's address because it runs long after this factory has
        // returned. It reads the path on each call, so a path reported after the factory ran is
        // still seen.
        platform::ProviderContainer* c = &scope;
        return std::make_unique<fonts::FontDocumentsRoot>(fonts::FontDocumentsRoot{
            [c] { return c->read(coreLibraryBootstrapProvider).state().documentsPath; }});
    });
    // Script commands are listed from the same documents root.
    container.overrideWith(commands::userScriptDocumentsRootProvider,
                           [](platform::ProviderContainer& scope) {
        platform::ProviderContainer* c = &scope;
        return std::make_unique<commands::UserScriptDocumentsRoot>(commands::UserScriptDocumentsRoot{
            [c] { return c->read(coreLibraryBootstrapProvider).state().documentsPath; }});
    });
    container.overrideWith(settings::settingsEnvironmentProvider,
                           [](platform::ProviderContainer& scope) {
        auto environment = std::make_unique<settings::SettingsEnvironment>();
        platform::ProviderContainer* c = &scope;
        // The result of the push goes back to the settings, so a page can react to what the pushed
        // route yields.
        environment->pushRoute = [c](const QString& location) {
            return c->read(routerProvider).push(location);
        };
        // On the first page there is nothing to pop, and the call then does nothing.
        environment->popRoute = [c] {
            AppRouter& router = c->read(routerProvider);
            if (router.canPop())
                router.pop();
        };
        LocaleNotifier& locale = scope.read(localeProvider);
        environment->localeNotifier = &locale;
        // No value means that no locale has been chosen. Otherwise this is the stored form, which
        // setLocaleTag below turns back into a locale.
        environment->localeTag = [&locale]() -> std::optional<QString> {
            if (!locale.state())
                return std::nullopt;
            return LocaleNotifier::storedValue(*locale.state());
        };
        // No tag clears the choice. A tag from which parseStoredLocale gets no locale ends the
        // same way, as setLocale then receives no value.
        environment->setLocaleTag = [&locale](const std::optional<QString>& tag) {
            locale.setLocale(tag ? LocaleNotifier::parseStoredLocale(*tag) : std::nullopt);
        };
        // Copied into each closure that needs it, since this local is gone once the factory
        // returns.
        auto documentsRoot = [c] {
            return c->read(coreLibraryBootstrapProvider).state().documentsPath;
        };
        environment->documentsRoot = documentsRoot;
        // Language and root are both looked up per call, so after a language change the next
        // request gives the page in the new language.
        environment->privacyPolicyUrl = [documentsRoot] {
            return LegalDocumentsConfig::urlFor(LegalDocument::privacyPolicy, localeInEffect(),
                                                documentsRoot(),
                                                LegalDocumentsConfig::siteBaseAddress());
        };
        environment->termsOfServiceUrl = [documentsRoot] {
            return LegalDocumentsConfig::urlFor(LegalDocument::termsOfService, localeInEffect(),
                                                documentsRoot(),
                                                LegalDocumentsConfig::siteBaseAddress());
        };
        // Only the application's own installed legal copies are opened from disk.
        environment->openLocalDocument = [](const QUrl& address) {
            // The order matters: an address that is not a local file is refused first, then the
            // legal copy must be in place, and only then is the desktop asked to open it. The
            // first step that fails ends the chain and returns false.
            return address.isLocalFile() && LegalDocumentsConfig::ensureInstalled(address) &&
                   platform::UserLauncher::openWithDesktop(address);
        };
        // The interface font and size, live so the font entry's subtitle follows them.
        fonts::FontNotifier& font = scope.read(fonts::fontProvider);
        fonts::UiFontScaleNotifier& textSize = scope.read(fonts::uiFontScaleProvider);
        environment->fontNotifier = &font;
        environment->textSizeNotifier = &textSize;
        // These two return the present value, while the notifier pointers above tell the settings
        // when to ask again.
        environment->interfaceFontId = [&font] { return font.state(); };
        environment->interfaceTextSize = [&textSize] { return textSize.state(); };
        environment->packageInfo = []() -> std::optional<settings::SettingsVersionInfo> {
            const AppPackageInfo info = AppPackageInfo::current();
            return settings::SettingsVersionInfo{info.version, info.buildNumber};
        };
        // The update row talks to the application's controller through an adapter made on
        // first use and kept with the environment.
        auto updateAdapter = std::make_shared<std::unique_ptr<SettingsUpdateControllerAdapter>>();
        // std::function needs a copyable closure, which a captured unique_ptr would prevent. The
        // shared outer pointer also makes all copies of the function use one slot, so a second
        // adapter is not made.
        environment->updateController = [c, updateAdapter]() -> settings::SettingsUpdateController* {
            if (!*updateAdapter) {
                *updateAdapter = std::make_unique<SettingsUpdateControllerAdapter>(
                    c->read(update::appUpdateControllerProvider));
            }
            // Ownership stays with the closure: the caller must not delete the adapter, nor use it
            // after the last copy of the function is gone.
            return updateAdapter->get();
        };
        // Pages of the layers above the settings.
        environment->externalPage = [c](const QString& page, bool isInSettingsModal) -> QWidget* {
            if (page == QLatin1String("deploy")) {
                // Stays empty inside the settings modal. Only a page shown as its own route gets a
                // back action that pops the router.
                std::function<void()> onBack;
                if (!isInSettingsModal) {
                    onBack = [c] {
                        AppRouter& router = c->read(routerProvider);
                        if (router.canPop())
                            router.pop();
                    };
                }
                // No parent is passed, so the caller has to place the page in a widget tree or
                // delete it.
                return new publish::DeploySettingsScreen(*c, isInSettingsModal, std::move(onBack));
            }
            // A page name not handled here gives null, which the caller must check for.
            return nullptr;
        };
        return environment;
    });
}

} // namespace mirt::shell
