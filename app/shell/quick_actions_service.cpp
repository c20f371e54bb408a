/*
 * Keeps one process-wide holder of a pending action; asking about it empties it.
 */
#include "shell/quick_actions_service.h"

#include <utility>

namespace mirt::shell {

QuickActionsService& QuickActionsService::instance()
{
    static QuickActionsService service;
    return service;
}

QCoro::Task<void> QuickActionsService::prepare()
{
    co_return;
}

bool QuickActionsService::consumeCreateNotePending()
{
    const std::optional<QString> taken = std::exchange(m_pendingType, std::nullopt);
    m_consumed = true;
    // An empty optional never equals a string, so nothing pending gives false.
    return taken == kCreateNote;
}

} // namespace mirt::shell
