#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_line_position.h"
#include "editor_engine/model/text_editing_value.h"
#include "editor_engine/model/text_selection.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace mirt::commands {

// The note editor's controller seen as a text field: the whole text and a selection in UTF-16
// offsets into it (lines joined by one "\n"). The note editor implements it over its engine
// controller; the editing commands, the template, task and footnote tools and the script text
// commands work through it, so that those layers need nothing of the editor above them.
class CodeLineEditingControllerAdapter {
public:
    virtual ~CodeLineEditingControllerAdapter() = default;

    [[nodiscard]] virtual QString text() const = 0;
    // The text, the selection and no composing range.
    [[nodiscard]] virtual engine::TextEditingValue value() const = 0;
    // Replaces the text and selection in one change; offsets out of range are clamped.
    virtual void setValue(const engine::TextEditingValue& value) = 0;
    [[nodiscard]] virtual engine::TextSelection selection() const = 0;
    // Writes both ends with downstream affinity; offsets are clamped to the text.
    virtual void setSelection(const engine::TextSelection& selection) = 0;
    // Runs `operation` as one undo step of the editor, so that one undo restores every change
    // it made.
    virtual void runRevocableOp(const std::function<void()>& operation) = 0;
    // The (line, column) of an offset, clamped to the text; an offset on a line break belongs
    // to the end of the line before it.
    [[nodiscard]] virtual engine::CodeLinePosition positionAt(int offset) const = 0;
    // The contents hash of the last highlight analysis (0 when none): the key of the core's
    // selection operations.
    [[nodiscard]] virtual uint64_t latestContentHash() const = 0;
    // Told after every change of the note's editing value, in registration order.
    virtual void addListener(const engine::Listener& listener) = 0;
    virtual void removeListener(const engine::Listener& listener) = 0;
};

} // namespace mirt::commands
