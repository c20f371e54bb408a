#pragma once

#include "platform/provider_container.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace mirt::core_bridge {
class CoreLibApi;
}

namespace mirt::publish {

// What the deploy modal needs from outside its layer: the core, the way to the deploy
// settings (a frame concern), the export log viewer and the text actions on a deployed
// address. The frame overrides it; tests give fakes.
struct DeployModalEnvironment {
    using ExportLogViewer =
        std::function<void(QWidget* context, bool live, QString logPath, QString title)>;
    using LinkActionsFactory = std::function<QWidget*(QString url)>;

    // None: the process's core.
    std::function<core_bridge::CoreLibApi&()> api;
    // Opens the deploy credentials page from `context`; none leaves the button doing nothing.
    std::function<void(QWidget* context)> openDeploySettings;
    // Shows an export log; none hides the "View export log" buttons.
    ExportLogViewer showExportLog;
    // "Open link" and "Copy link" for a deployed address; none falls back to the icon pair.
    LinkActionsFactory linkActions;

    [[nodiscard]] core_bridge::CoreLibApi& core() const;
};

inline const platform::Provider<DeployModalEnvironment> deployModalEnvironmentProvider{
    "deployModalEnvironmentProvider",
    [](platform::ProviderContainer&) { return std::make_unique<DeployModalEnvironment>(); }};

} // namespace mirt::publish
