#pragma once

#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "marked_text.h"

#include <memory>

namespace mirt::engine {

// A controller on a marked document (see MarkedText), with the selection set and no history.
inline std::unique_ptr<CodeLineEditingControllerImpl> controllerFor(const QString& marked,
                                                                    CodeLineOptions options = {})
{
    MarkedText parsed = MarkedText::parse(marked);
    auto controller =
        std::make_unique<CodeLineEditingControllerImpl>(parsed.codeLines, std::move(options));
    controller->setSelection(parsed.selection);
    controller->clearHistory();
    return controller;
}

// The controller's document with its selection marked.
inline QString rendered(const CodeLineEditingController& controller)
{
    return MarkedText::render(controller.value());
}

} // namespace mirt::engine
