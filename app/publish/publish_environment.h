#pragma once

#include "platform/build_settings.h"
#include "platform/provider_container.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::publish {

// What publishing needs of the frame: where the documents root lies and how a remote JSON
// document is fetched. The shell, which knows both once the core is up, overrides it; tests
// give their own.
struct PublishEnvironment {
    // The documents root; empty while it is not known.
    std::function<QString()> documentsRoot;
    // GETs one JSON object (status 200, UTF-8, an object); raises otherwise.
    std::function<QCoro::Task<QJsonObject>(QString url)> fetchObject;
    // The theme catalogue's base addresses, tried in order.
    std::function<QStringList()> themeCatalogueHosts = [] {
        return platform::BuildSettings::themeHosts();
    };

    // Viewers that other parts of publishing provide. Each entry that offers one (the preview
    // menu's "Logs", the export dialog's "View log", "Deploy…" and the deploy indicators) is
    // shown disabled while its callable is empty.
    // The running preview server's log viewer.
    std::function<void(QWidget* context)> openPreviewLogs;
    // The log of a site export; `live` while the export still runs.
    std::function<void(QWidget* context, bool live, QString logPath, QString title)> openExportLog;
    // The deploy modal of a site.
    std::function<void(QWidget* context, int32_t siteId, QString theme, QString title)> openDeploy;
};

inline const platform::Provider<PublishEnvironment> publishEnvironmentProvider{
    "publishEnvironmentProvider",
    [](platform::ProviderContainer&) { return std::make_unique<PublishEnvironment>(); }};

} // namespace mirt::publish
