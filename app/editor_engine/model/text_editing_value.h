#pragma once

#include "editor_engine/model/text_range.h"
#include "editor_engine/model/text_selection.h"

#include <QString>

namespace mirt::engine {

// What the input method sees of and answers for one line: its text, selection and composing range.
struct TextEditingValue final {
    QString text;
    TextSelection selection = TextSelection::collapsed(0);
    TextRange composing = TextRange::empty();

    [[nodiscard]] bool operator==(const TextEditingValue&) const = default;

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral(
                   "TextEditingValue(text: \u2039%1\u203A, selection: %2, composing: %3)")
            .arg(text, selection.toString(), composing.toString());
    }
};

} // namespace mirt::engine
