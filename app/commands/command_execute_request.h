#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

namespace mirt::commands {

// A request to run one command, whoever triggered it (palette row, key chord, menu item,
// button, the editor's own router). Immutable; the creator owns it.
struct CommandExecuteRequest final {
    QString commandId;
    // Reserved for command arguments; nothing fills or reads it yet.
    std::optional<QVariantList> payload;

    bool operator==(const CommandExecuteRequest&) const = default;

    // "CommandExecuteRequest(commandId: <id>, payload: <payload or null>)"
    [[nodiscard]] QString toString() const;
};

[[nodiscard]] size_t qHash(const CommandExecuteRequest& request, size_t seed = 0) noexcept;

} // namespace mirt::commands
