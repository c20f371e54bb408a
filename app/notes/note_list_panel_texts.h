#pragma once

#include "platform/localized_text.h"
#include "spaces/filter_state.h"

#include <QString>
#include <optional>

namespace mirt::notes {

// The fixed texts of the note list's panels and its end row, in the active language or a
// given one.
struct NoteListPanelTexts {
    QString title;
    QString hint;

    // The empty panel: the trash and the inbox keep their own texts even while searching.
    [[nodiscard]] static NoteListPanelTexts
    empty(spaces::FilterType type, bool searching,
          std::optional<platform::LocalizationKind> kind =
              platform::ActiveLocalization::instance().kind());
    // The end row under a complete list of `count` rows.
    [[nodiscard]] static QString
    endMarker(qsizetype count, std::optional<platform::LocalizationKind> kind =
                                   platform::ActiveLocalization::instance().kind());
    // The header title for a filter type; a space filter shows `spaceName` when known.
    [[nodiscard]] static QString
    headerTitle(spaces::FilterType type, const std::optional<QString>& spaceName,
                std::optional<platform::LocalizationKind> kind =
                    platform::ActiveLocalization::instance().kind());

    bool operator==(const NoteListPanelTexts&) const = default;
};

} // namespace mirt::notes
