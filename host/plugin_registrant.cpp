/*
 * Walks a fixed table of plugin keys and calls the registration function beside each, handing it
 * the registrar that the registry gives for that key. All but one entry share a function that does
 * nothing; the exception opens a method channel that answers a single query with values fixed at
 * build time.
 */
#include "plugin_registrant.h"

#include "platform/method_channel.h"
#include "platform/plugin_registry.h"

#include <QVariantMap>
#include <functional>
#include <utility>

namespace {

using Registration = void (*)(const mirt::platform::PluginRegistrar&);

// Services the application reaches through Qt directly need nothing beyond their registrar.
void registerInProcessService(const mirt::platform::PluginRegistrar&) {}

// The application's name, version and build number, as the package information channel.
void registerPackageInfo(const mirt::platform::PluginRegistrar& registrar)
{
    auto channel = std::make_shared<mirt::platform::MethodChannel>(
        QStringLiteral("mirt/package_info"), registrar.messenger());
    // The lambda holds its own copy of the shared pointer, so the channel outlives this function
    // for as long as the handler is kept.
    channel->setMethodCallHandler([channel](const mirt::platform::MethodCall& call) -> QVariant {
        if (call.method != QLatin1String("getAll")) {
            // An unknown method is reported by throwing, with its name as the detail, so a caller
            // can tell it from an empty answer.
            throw mirt::platform::MethodChannelError(
                mirt::platform::MethodChannelError::kNotImplemented, call.method);
        }
        QVariantMap info;
        info.insert(QStringLiteral("appName"), QStringLiteral("Mirt Note"));
        // Both macros must expand to quoted string literals, because QStringLiteral works on a
        // literal at compile time; a bare 12 would not build.
        info.insert(QStringLiteral("version"), QStringLiteral(MIRT_VERSION));
        info.insert(QStringLiteral("buildNumber"), QStringLiteral(MIRT_BUILD_NUMBER));
        return info;
    });
}

} // namespace

void registerGeneratedPlugins(mirt::platform::PluginRegistry& registry)
{
    static const std::pair<const char*, Registration> kPlugins[] = {
        {"DropTargetPlugin", registerInProcessService},
        {"DeviceInfoPlugin", registerInProcessService},
        {"FilePickerPlugin", registerInProcessService},
        {"FileDialogPlugin", registerInProcessService},
        {"WebViewPlugin", registerInProcessService},
        {"SecureStorePlugin", registerInProcessService},
        {"MediaSaverPlugin", registerInProcessService},
        {"EngineContextPlugin", registerInProcessService},
        {"PackageInfoPlugin", registerPackageInfo},
        {"PdfEnginePlugin", registerInProcessService},
        {"PhotoLibraryPlugin", registerInProcessService},
        {"PrintingPlugin", registerInProcessService},
        {"ScreenInfoPlugin", registerInProcessService},
        {"PreferencesPlugin", registerInProcessService},
        {"SqlitePlugin", registerInProcessService},
        {"ClipboardPlugin", registerInProcessService},
        {"UrlLauncherPlugin", registerInProcessService},
        {"VideoPlayerPlugin", registerInProcessService},
        {"WindowManagerPlugin", registerInProcessService},
    };
    // A registrar is requested even for the entries whose function ignores it, so the registry
    // sees each key once, in table order.
    for (const auto& [key, registration] : kPlugins) {
        registration(registry.registrarFor(QString::fromLatin1(key)));
    }
}
