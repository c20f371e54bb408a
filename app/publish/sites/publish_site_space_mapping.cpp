/*
 * Picks the text shown for a site's space, by looking the id up in a loaded list or, without a
 * list, from the id alone.
 */
#include "publish/sites/publish_site_space_mapping.h"

#include "spaces/space_id.h"

namespace mirt::publish {

namespace {
constexpr int kMissingSpaceIdPrefix = 8;
}

QString PublishSiteSpaceMapping::displayLabelForSpaceId(const QString& inboxLabel,
                                                        const QString& spaceId,
                                                        const spaces::SpaceListWithCountOut& list)
{
    // The inbox is tested before the search, so the caller's label wins even if the list holds
    // that id.
    if (spaces::SpaceId::isInbox(spaceId))
        return inboxLabel;
    for (const auto& item : list.spaces) {
        if (item.space.id == spaceId)
            return item.space.name;
    }
    return QStringLiteral("space-") + spaceId.left(kMissingSpaceIdPrefix);
}

QString PublishSiteSpaceMapping::labelWithoutList(const QString& inboxLabel, const QString& spaceId)
{
    return spaceId.isEmpty() ? inboxLabel : spaceId;
}

} // namespace mirt::publish
