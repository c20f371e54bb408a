#pragma once

#include "commands/command_execute_request.h"

#include <functional>
#include <memory>

namespace mirt::commands {

// Answers synchronously: true takes the command (its work may go on asynchronously), false
// lets the bus offer the request to the next owner. Held by shared pointer, so that a
// registration can be removed by the identity of its handler.
using CommandHandlerFn = std::function<bool(const CommandExecuteRequest&)>;
using CommandHandler = std::shared_ptr<const CommandHandlerFn>;

[[nodiscard]] inline CommandHandler makeCommandHandler(CommandHandlerFn fn)
{
    return std::make_shared<const CommandHandlerFn>(std::move(fn));
}

} // namespace mirt::commands
