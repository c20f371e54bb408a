#pragma once

#include "commands/command_handler.h"

namespace mirt::commands {

// The editor that currently takes editor commands: its claim number and its handler.
struct ActiveEditorCommandSlot final {
    int token = 0;
    CommandHandler handler;

    bool operator==(const ActiveEditorCommandSlot&) const = default;
};

} // namespace mirt::commands
