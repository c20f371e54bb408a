/*
 * Translates a chosen selector row into a call on the filter notifier. Directory rows go to the
 * space switch or the system switch, depending on whether the row carries a space id, and an
 * exception from setting the filter is caught and logged there. The tag toggle has no such catch,
 * so its exception reaches the caller.
 */
#include "spaces/space_selector_actions.h"

#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcSpaceSelector, "mirt.spaces.selector")

namespace mirt::spaces {

void SpaceSelectorActions::switchToUserSpace(FilterStateNotifier& filter, const QString& spaceId)
{
    try {
        filter.setSpaceFilter(spaceId);
    } catch (...) {
        qCWarning(lcSpaceSelector).noquote() << QStringLiteral("切换用户目录失败: ") + spaceId;
    }
}

bool SpaceSelectorActions::switchToSystemDirectory(FilterStateNotifier& filter, FilterType type)
{
    // Tested before the filter is set, so choosing the directory already shown changes nothing.
    // The type space is refused because it needs an id, which this method does not get.
    if (type == FilterType::space || filter.state().type() == type) {
        return false;
    }
    try {
        switch (type) {
        case FilterType::all:
            filter.setFilter(QStringLiteral("all"));
            break;
        case FilterType::inbox:
            filter.setFilter(QString());
            break;
        case FilterType::trash:
            filter.setFilter(QStringLiteral("trash"));
            break;
        case FilterType::space:
            return false;
        }
    } catch (...) {
        qCWarning(lcSpaceSelector).noquote()
            << QStringLiteral("切换系统目录失败: ") << static_cast<int>(type);
        return false;
    }
    return true;
}

void SpaceSelectorActions::activateDirectory(FilterStateNotifier& filter,
                                             const SpaceSelectorDirectoryRow& row)
{
    if (row.spaceId) {
        switchToUserSpace(filter, *row.spaceId);
    } else {
        (void)switchToSystemDirectory(filter, row.type);
    }
}

void SpaceSelectorActions::activateTag(FilterStateNotifier& filter, const QString& fullPath)
{
    filter.toggleTagFilter(fullPath);
}

} // namespace mirt::spaces
