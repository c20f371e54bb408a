#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/text_editing_value.h"
#include "editor_engine/model/text_selection.h"

#include <QString>

namespace mirt::editor {

// The open note as a text field sees it: the whole text with its selection as linear UTF-16
// offsets. The editor tools, the script text commands and the editor commands read and change
// the note through it.
class NoteContentEditorAdapter {
public:
    virtual ~NoteContentEditorAdapter() = default;

    [[nodiscard]] virtual QString text() const = 0;
    // The text, the selection and no composing range.
    [[nodiscard]] virtual engine::TextEditingValue value() const = 0;
    // Replaces the text and selection in one change; offsets out of range are clamped.
    virtual void setValue(const engine::TextEditingValue& value) = 0;
    [[nodiscard]] virtual engine::TextSelection selection() const = 0;
    virtual void setSelection(const engine::TextSelection& selection) = 0;
    // Told after every change of the note's editing value, in registration order.
    virtual void addListener(const engine::Listener& listener) = 0;
    virtual void removeListener(const engine::Listener& listener) = 0;
};

} // namespace mirt::editor
