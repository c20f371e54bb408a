#pragma once

#include "commands/command_shortcut_bindings.h"
#include "platform/localized_text.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <array>
#include <optional>

namespace mirt::commands {

// One menu item that the native menu bar mirrors from an application command.
struct MacosMenuSyncedItem {
    const char* menuId;
    const char* commandId;
    const char* titleEn;
    const char* titleZh;
};

// The "syncMenu" message: the four mirrored items with their titles in the interface
// language and their key equivalents from the effective chords.
class MacosMenuSync final {
public:
    static constexpr const char* kChannel = "vesko_app/macos_menu";
    static constexpr const char* kSyncMethod = "syncMenu";

    // Settings, then the navigation, properties and preview toggles.
    [[nodiscard]] static const std::array<MacosMenuSyncedItem, 4>& syncedItems();

    // {"items": [...]} with every item; without bindings no item carries "keyEquivalent". An
    // item named in `checked` (by its menu id) carries "checked": its panel's open state.
    [[nodiscard]] static QVariantMap
    buildPayload(const CommandShortcutBindings* bindings,
                 std::optional<platform::LocalizationKind> localization,
                 const QHash<QString, bool>& checked = {});
    // {"id", "title"} and "keyEquivalent" when the command's chord parses.
    [[nodiscard]] static QVariantMap item(const CommandShortcutBindings* bindings,
                                          const QString& commandId, const QString& menuId,
                                          const QString& title);
    // The command a call from the host stands for; none for an unknown method.
    [[nodiscard]] static std::optional<QString> commandIdForMenuMethod(const QString& method);
};

} // namespace mirt::commands
