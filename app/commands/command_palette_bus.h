#pragma once

#include "commands/command_handler.h"
#include "platform/provider.h"

#include <QList>
#include <QString>
#include <stdexcept>
#include <utility>

namespace mirt::commands {

// The one command bus of the application: an ordered list of (owner, handler) registrations
// that a request is offered to, first to last, until one accepts it. A request that nobody
// takes is dropped silently.
class CommandPaletteBus final {
public:
    // The registration list changed length during a dispatch.
    class ConcurrentModificationError final : public std::logic_error {
    public:
        ConcurrentModificationError()
            : std::logic_error("Concurrent modification during command dispatch")
        {}
    };

    CommandPaletteBus() = default;
    CommandPaletteBus(const CommandPaletteBus&) = delete;
    CommandPaletteBus& operator=(const CommandPaletteBus&) = delete;
    ~CommandPaletteBus() { dispose(); }

    // Removes every registration of the owner and appends the new one at the end.
    void registerHandler(const QString& ownerId, CommandHandler handler);
    // Without a handler every registration of the owner goes; with one only those holding
    // that very handler object.
    void unregister(const QString& ownerId, const CommandHandler& handler = nullptr);
    // Offers the request in list order until a handler accepts. A handler's error reaches the
    // caller; so does ConcurrentModificationError when the list length changed before a step.
    void dispatch(const CommandExecuteRequest& request);
    void dispose();

    // Owner ids in list order.
    [[nodiscard]] QList<QString> owners() const;
    [[nodiscard]] CommandHandler handlerAt(qsizetype index) const;

private:
    QList<std::pair<QString, CommandHandler>> m_registrations;
};

// Created at first use and kept for the life of the state container, which clears it.
inline const platform::Provider<CommandPaletteBus> commandPaletteBusProvider{
    "commandPaletteBusProvider"};

} // namespace mirt::commands
