#pragma once

#include "core_bridge/publish_records.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace mirt::properties {
class JsonTreeController;
}

namespace mirt::publish {

// What the site form edits, from its opening until it closes: name, theme line, space, root
// tag (at most one) and the configuration tree.
class PublishSiteFormSession final {
public:
    static constexpr const char* kDefaultTheme = "tarbek/paper";

    // The space id is normalised (none, "" and the inbox in any letter case become ""); the
    // configuration JSON text is read leniently (blank or broken text gives an empty object).
    PublishSiteFormSession(std::optional<core_bridge::PublishSiteListItem> existing,
                           const std::optional<QString>& configJson,
                           const std::optional<QString>& contentTagRoot,
                           const std::optional<QString>& spaceId);
    ~PublishSiteFormSession();

    QString title;
    QString theme;
    QString selectedSpaceId;
    QStringList tagPathRoot;

    [[nodiscard]] const std::optional<core_bridge::PublishSiteListItem>& existing() const
    {
        return m_existing;
    }
    // Null once released.
    [[nodiscard]] properties::JsonTreeController* configController() const
    {
        return m_config.get();
    }

    // Name and theme trimmed (the default theme for a blank one), the root tag when present,
    // the configuration as compact JSON ("{}" when empty).
    [[nodiscard]] core_bridge::PublishSitePayload buildPayload() const;
    // Releases the configuration tree; a second call does nothing.
    void dispose();

private:
    std::optional<core_bridge::PublishSiteListItem> m_existing;
    std::unique_ptr<properties::JsonTreeController> m_config;
};

} // namespace mirt::publish
