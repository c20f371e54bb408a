/*
 * Keeps the handler registrations in a list and offers each request to them in order until one
 * returns true.
 */
#include "commands/command_palette_bus.h"

namespace mirt::commands {

void CommandPaletteBus::registerHandler(const QString& ownerId, CommandHandler handler)
{
    // Registering again moves an owner to the back: A, B becomes B, A.
    m_registrations.removeIf([&](const auto& entry) { return entry.first == ownerId; });
    m_registrations.append({ownerId, std::move(handler)});
}

void CommandPaletteBus::unregister(const QString& ownerId, const CommandHandler& handler)
{
    m_registrations.removeIf([&](const auto& entry) {
        return entry.first == ownerId && (!handler || entry.second == handler);
    });
}

void CommandPaletteBus::dispatch(const CommandExecuteRequest& request)
{
    const qsizetype length = m_registrations.size();
    for (qsizetype i = 0;; ++i) {
        // Checked before the end test, so a change made by the last handler throws too, unless
        // that handler accepted the request.
        if (m_registrations.size() != length)
            throw ConcurrentModificationError();
        if (i >= length)
            return;
        // A copy: the handler may replace its own registration while it runs.
        const CommandHandler handler = m_registrations[i].second;
        // Null handlers are passed over.
        if (handler && (*handler)(request))
            return;
    }
}

void CommandPaletteBus::dispose()
{
    m_registrations.clear();
}

QList<QString> CommandPaletteBus::owners() const
{
    QList<QString> result;
    for (const auto& entry : m_registrations)
        result << entry.first;
    return result;
}

CommandHandler CommandPaletteBus::handlerAt(qsizetype index) const
{
    // An index out of range yields a null handler, since value() returns a default pair.
    return m_registrations.value(index).second;
}

} // namespace mirt::commands
