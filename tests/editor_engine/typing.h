#pragma once

#include "editor_engine/model/code_line_editing_controller.h"

namespace mirt::engine {

// Types text at the caret the way the input method does: it answers with the whole line it saw.
inline void typeText(CodeLineEditingController& controller, const QString& text)
{
    const CodeLineSelection selection = controller.selection();
    const QString line = controller.codeLines()[selection.baseIndex].text();
    const int start = selection.start().offset;
    const int end = selection.isSameLine() ? selection.end().offset : int(line.size());
    const QString edited = line.left(start) + text + line.mid(end);
    controller.edit(
        {edited, TextSelection::collapsed(start + int(text.size())), TextRange::empty()});
}

} // namespace mirt::engine
