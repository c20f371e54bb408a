/*
 * Turns one line of text into a laid-out paragraph, letting the text-holding controller behind the
 * delegates replace the plain span first.
 */
#include "editor_engine/view/code_highlighter.h"

#include "editor_engine/model/code_line_editing_controller_delegate.h"

namespace mirt::engine {

namespace {

// The controller that actually holds the text: a forwarding delegate is looked through.
CodeLineEditingController* target(CodeLineEditingController* controller)
{
    // Delegates may be nested, so the loop runs until the cast fails; a null controller also ends
    // it.
    while (auto* delegate = dynamic_cast<CodeLineEditingControllerDelegate*>(controller))
        controller = delegate->delegate();
    return controller;
}

} // namespace

std::shared_ptr<const CodeParagraph> CodeHighlighter::build(int index, const CodeLine& line,
                                                            const CodeTextStyle& style, double width)
{
    m_provider.updateBaseStyle(style);
    CodeLineSpan span{line.text(), {}};
    // A controller that provides no spans, or returns none for this line, leaves the plain span in
    // place.
    if (auto* spans = dynamic_cast<CodeLineSpanProvider*>(target(m_controller))) {
        if (std::optional<CodeLineSpan> styled = spans->buildTextSpan(index, line, span, style))
            span = std::move(*styled);
    }
    return m_provider.build(span, width);
}

} // namespace mirt::engine
