/*
 * Sorts a space id by comparing its lower-case form with fixed words; a user space is whatever the
 * three system tests leave over.
 */
#include "spaces/space_id.h"

namespace mirt::spaces::SpaceId {

namespace {

bool lowerEquals(const std::optional<QString>& id, QLatin1StringView word)
{
    return id && id->toLower() == word;
}

} // namespace

bool isAll(const std::optional<QString>& id)
{
    return !id || lowerEquals(id, QLatin1StringView("all"));
}

bool isInbox(const std::optional<QString>& id)
{
    // Empty text is the inbox, but a missing id is not: that belongs to isAll.
    return id && (id->isEmpty() || lowerEquals(id, QLatin1StringView("inbox")));
}

bool isTrash(const std::optional<QString>& id)
{
    return lowerEquals(id, QLatin1StringView("trash"));
}

bool isUserSpace(const std::optional<QString>& id)
{
    return !isAll(id) && !isInbox(id) && !isTrash(id);
}

} // namespace mirt::spaces::SpaceId
