#pragma once

#include "spaces/space_list_state.h"

#include <QString>

namespace mirt::publish {

// The text a site row shows for the space the site publishes.
class PublishSiteSpaceMapping final {
public:
    // The inbox label for the inbox id, a listed space's name, else "space-" and the id's first
    // eight characters (a space deleted since the site was made).
    [[nodiscard]] static QString displayLabelForSpaceId(const QString& inboxLabel,
                                                        const QString& spaceId,
                                                        const spaces::SpaceListWithCountOut& list);
    // While the spaces load or failed: the raw id, or the inbox label for the empty id.
    [[nodiscard]] static QString labelWithoutList(const QString& inboxLabel, const QString& spaceId);
};

} // namespace mirt::publish
