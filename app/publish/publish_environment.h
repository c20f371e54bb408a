#pragma once

#include "platform/build_settings.h"
#include "platform/provider_container.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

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
};

inline const platform::Provider<PublishEnvironment> publishEnvironmentProvider{
    "publishEnvironmentProvider",
    [](platform::ProviderContainer&) { return std::make_unique<PublishEnvironment>(); }};

} // namespace mirt::publish
