#pragma once

#include "platform/localized_text.h"
#include "spaces/exchange_space_field_mode.h"
#include "spaces/space_list_state.h"
#include "ui_kit/app_anchored_dropdown_entry.h"

#include <QList>
#include <QString>
#include <optional>

namespace mirt::spaces {

using SpaceDropdownEntry = ui_kit::AppAnchoredDropdownEntry<QString>;
using SpaceDropdownEntries = QList<SpaceDropdownEntry>;

// The space choice lists of the forms (note properties, site form, notes exchange) and the
// conversions between their values and what the editor and the core expect. In the note lists
// the empty text is the inbox; the exchange lists add tokens that no space id can equal.
class AppSpaceDropdownEntries final {
public:
    using Localization = std::optional<platform::LocalizationKind>;

    static constexpr auto kExchangeExportAll = "__exchange_export_all__";
    static constexpr auto kExchangeImportUnset = "__exchange_import_unset__";
    static constexpr auto kExchangeInbox = "__exchange_inbox__";

    // ("" → Inbox), then one entry per space in the list's order.
    [[nodiscard]] static SpaceDropdownEntries forNoteEditor(Localization localization,
                                                            const SpaceListWithCountOut& spaceList);
    // forNoteEditor plus, when the current id's normal form is not offered, an entry for it at
    // the end, so a note in a space that is no longer listed keeps showing its space.
    [[nodiscard]] static SpaceDropdownEntries
    forNoteEditorWithCurrent(const std::optional<QString>& currentSpaceId,
                             Localization localization, const SpaceListWithCountOut& spaceList);
    // "space-" and the first 8 UTF-16 code units of the id.
    [[nodiscard]] static QString orphanedSpaceLabel(const QString& spaceId);
    // "" for none, "" and the inbox in any letter case; any other id unchanged.
    [[nodiscard]] static QString normalizeNoteEditorSpaceId(const std::optional<QString>& spaceId);
    // The normal form when it is offered (or nothing is offered), else "" (the inbox).
    [[nodiscard]] static QString coerceNoteEditorSpaceId(const std::optional<QString>& spaceId,
                                                         const SpaceDropdownEntries& entries);
    // None for the inbox (none stays none); any other id unchanged.
    [[nodiscard]] static std::optional<QString>
    noteEditorSpaceIdForApi(const std::optional<QString>& spaceId);

    // (all, no filter), (inbox), then the spaces.
    [[nodiscard]] static SpaceDropdownEntries
    forExchangeExport(Localization localization, const SpaceListWithCountOut& spaceList);
    // (not specified), (inbox), then the spaces.
    [[nodiscard]] static SpaceDropdownEntries
    forExchangeImport(Localization localization, const SpaceListWithCountOut& spaceList);
    // The token when offered (or nothing is offered); else no filter for the export and no
    // default for the import, so a space that disappeared falls back to those.
    [[nodiscard]] static QString coerceExchangeToken(const SpaceDropdownEntries& entries,
                                                     ExchangeSpaceFieldMode mode,
                                                     const QString& token);
};

} // namespace mirt::spaces
