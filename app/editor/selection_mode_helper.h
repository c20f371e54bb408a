#pragma once

#include "editor_engine/model/text_selection.h"

#include <QString>

namespace mirt::editor {

// The selection-extending moves of the touch accessory's selection mode: the base stays, the
// extent moves. Offsets are UTF-16 offsets into the note text.
class SelectionModeHelper final {
public:
    SelectionModeHelper() = delete;

    // The extent moved by `delta` characters, kept within 0…textLength.
    [[nodiscard]] static engine::TextSelection
    moveCharacterInSelectionMode(const engine::TextSelection& selection, int delta, int textLength);
    // The extent moved to the end (forward) or start (backward) of its line; already there, on
    // to the start of the next line or the end of the previous one.
    [[nodiscard]] static engine::TextSelection
    moveToLineBoundInSelectionMode(const engine::TextSelection& selection, const QString& text,
                                   bool forward);
};

} // namespace mirt::editor
