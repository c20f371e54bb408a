/*
 * Builds the menu message from one fixed table and uses the same table to turn a host call back
 * into a command. The menu id links both directions: it goes out as an item's "id" and is expected
 * back as the method name. Nothing is stored between calls, so the payload depends on the
 * arguments alone.
 */
#include "commands/macos_menu_sync.h"

#include "commands/macos_menu_key_equivalent.h"

namespace mirt::commands {

const std::array<MacosMenuSyncedItem, 4>& MacosMenuSync::syncedItems()
{
    // Row order is the order of the items in the payload. Changing a menu id also changes the
    // method name that is recognised when the host calls.
    static const std::array<MacosMenuSyncedItem, 4> items{{
        {"openSettings", "app.cmd.open_settings", "Settings…", "设置…"},
        {"toggleNavigation", "app.cmd.toggle_navigation", "Navigation", "导航"},
        {"toggleProperties", "app.cmd.toggle_properties", "Properties", "属性"},
        {"togglePreview", "app.cmd.toggle_preview", "Preview", "预览"},
    }};
    return items;
}

QVariantMap MacosMenuSync::buildPayload(const CommandShortcutBindings* bindings,
                                        std::optional<platform::LocalizationKind> localization,
                                        const QHash<QString, bool>& checked)
{
    QVariantList items;
    for (const MacosMenuSyncedItem& row : syncedItems()) {
        // The titles hold characters outside Latin-1, such as the ellipsis, and must be read as
        // UTF-8; the ids are plain ASCII.
        const QString title = platform::localized(localization, QString::fromUtf8(row.titleEn),
                                                  QString::fromUtf8(row.titleZh));
        const QString menuId = QString::fromLatin1(row.menuId);
        QVariantMap entry = item(bindings, QString::fromLatin1(row.commandId), menuId, title);
        // An id missing from `checked` leaves the member out instead of sending false. With
        // {"togglePreview": false} the preview item says it is unchecked, while the settings item
        // says nothing about it.
        if (const auto state = checked.constFind(menuId); state != checked.constEnd())
            entry.insert(QStringLiteral("checked"), *state);
        items << entry;
    }
    return {{QStringLiteral("items"), items}};
}

QVariantMap MacosMenuSync::item(const CommandShortcutBindings* bindings, const QString& commandId,
                                const QString& menuId, const QString& title)
{
    QVariantMap map{{QStringLiteral("id"), menuId}, {QStringLiteral("title"), title}};
    if (!bindings)
        return map;
    // A command without a chord, or with one that does not parse, still gets its item, just
    // without a key equivalent.
    if (const auto key = MacosMenuKeyEquivalent::fromChord(bindings->effectiveChords().value(commandId))) {
        // A QVariantMap sorts its keys, so the order written here has no effect on the message.
        map.insert(QStringLiteral("keyEquivalent"),
                   QVariantMap{{QStringLiteral("key"), key->key},
                               {QStringLiteral("command"), key->command},
                               {QStringLiteral("control"), key->control},
                               {QStringLiteral("option"), key->option},
                               {QStringLiteral("shift"), key->shift}});
    }
    return map;
}

std::optional<QString> MacosMenuSync::commandIdForMenuMethod(const QString& method)
{
    for (const MacosMenuSyncedItem& row : syncedItems()) {
        // The comparison is exact and case-sensitive.
        if (method == QLatin1String(row.menuId))
            return QString::fromLatin1(row.commandId);
    }
    return std::nullopt;
}

} // namespace mirt::commands
