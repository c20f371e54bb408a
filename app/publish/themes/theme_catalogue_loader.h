#pragma once

#include "publish/themes/tarbek_theme.h"

#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::publish {

// Loads the theme catalogue from its hosts in order: the first host that answers wins, each
// failure is logged, and when all fail the last failure is raised. Nothing is cached.
class ThemeCatalogueLoader final {
public:
    using Fetch = std::function<QCoro::Task<QJsonObject>(QString url)>;

    static constexpr const char* kCataloguePath = "/themes/tarbek-publish-themes.json";

    ThemeCatalogueLoader(Fetch fetch, QStringList hosts);

    // The catalogue address of each host ("/" at the host's end is dropped).
    [[nodiscard]] QStringList addresses() const;
    // Raises the fetch's or the document's failure.
    [[nodiscard]] QCoro::Task<QList<TarbekTheme>> load();

private:
    Fetch m_fetch;
    QStringList m_hosts;
};

} // namespace mirt::publish
