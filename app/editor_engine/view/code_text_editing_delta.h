#pragma once

#include "editor_engine/model/text_editing_value.h"

#include <QString>

namespace mirt::engine {

// One change of a line reported by the text input: what it applies to and what results.
struct CodeTextEditingDelta final {
    enum class Kind { insertion, deletion, replacement, nonTextUpdate };

    Kind kind = Kind::nonTextUpdate;
    QString oldText;
    // The inserted or replacement text.
    QString text;
    // Insertion offset, or the deleted or replaced range.
    int start = 0;
    int end = 0;
    TextSelection selection = TextSelection::collapsed(0);
    TextRange composing = TextRange::empty();

    [[nodiscard]] static CodeTextEditingDelta insertion(QString oldText, QString text, int offset,
                                                        TextSelection selection,
                                                        TextRange composing)
    {
        return {Kind::insertion, std::move(oldText), std::move(text), offset, offset, selection,
                composing};
    }
    [[nodiscard]] static CodeTextEditingDelta replacement(QString oldText, QString text, int start,
                                                          int end, TextSelection selection,
                                                          TextRange composing)
    {
        return {Kind::replacement, std::move(oldText), std::move(text), start, end, selection,
                composing};
    }

    // The value that results from applying the delta to its old text.
    [[nodiscard]] TextEditingValue apply() const
    {
        QString result = oldText;
        switch (kind) {
        case Kind::insertion: result.insert(start, text); break;
        case Kind::deletion: result.remove(start, end - start); break;
        case Kind::replacement: result.replace(start, end - start, text); break;
        case Kind::nonTextUpdate: break;
        }
        return {result, selection, composing};
    }

    [[nodiscard]] bool operator==(const CodeTextEditingDelta&) const = default;
};

} // namespace mirt::engine
