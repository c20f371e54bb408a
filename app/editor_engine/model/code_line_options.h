#pragma once

#include "editor_engine/model/delete_backward_range.h"
#include "editor_engine/model/editing_hook.h"
#include "editor_engine/model/new_line_context.h"
#include "editor_engine/model/new_line_result.h"

#include <QString>
#include <optional>

namespace mirt::engine {

// The kinds of line break; every break the engine writes is "\n".
enum class TextLineBreak { lf };

[[nodiscard]] inline QString toString(TextLineBreak)
{
    return QStringLiteral("TextLineBreak.lf");
}

using NewLineHook = EditingHook<NewLineResult(const NewLineContext&)>;
// Called with the caret's line and the caret's column minus one.
using DeleteBackwardHook = EditingHook<std::optional<DeleteBackwardRange>(int, int)>;
using EditHook = EditingHook<void()>;

// How a controller breaks and indents lines and the hooks through which a host takes part.
struct CodeLineOptions final {
    TextLineBreak lineBreak = TextLineBreak::lf;
    int indentSize = 2;
    NewLineHook onNewLine;
    DeleteBackwardHook onDeleteBackward;
    EditHook onEdit;

    // Options with these hooks, the lf line break and an indent of two.
    [[nodiscard]] CodeLineOptions copyWith(NewLineHook newLine, DeleteBackwardHook deleteBackward,
                                           EditHook edit) const;

    // The space character repeated indentSize times.
    [[nodiscard]] QString indent() const { return QString(indentSize, u' '); }

    // Equal when the three hooks are the same registrations.
    [[nodiscard]] bool operator==(const CodeLineOptions& other) const
    {
        return onNewLine == other.onNewLine && onDeleteBackward == other.onDeleteBackward &&
               onEdit == other.onEdit;
    }
};

[[nodiscard]] size_t qHash(const CodeLineOptions& options, size_t seed = 0) noexcept;

} // namespace mirt::engine
