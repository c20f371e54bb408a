#pragma once

#include <QWidget>
#include <functional>

namespace mirt::properties {

// Builds the editor outline for the panel's second tab: the headings of the note being edited,
// current one marked; `onHeadingChosen` (may be empty) runs after the user chose one. The
// note editor screen supplies it with its own editor state.
using NoteEditorOutlineBuilder = std::function<QWidget*(std::function<void()> onHeadingChosen, QWidget* parent)>;

} // namespace mirt::properties
