#pragma once

#include "editor_engine/model/code_line.h"
#include "editor_engine/view/code_paragraph_provider.h"

#include <memory>

namespace mirt::engine {

class CodeLineEditingController;

// The source of one editor's line paragraphs: the base span of a line in the editor's text
// style, restyled by the controller when it provides spans, laid out through the cache.
class CodeHighlighter final {
public:
    explicit CodeHighlighter(CodeLineEditingController* controller) : m_controller(controller) {}

    void setController(CodeLineEditingController* controller) { m_controller = controller; }
    // The paragraph of line `index`, whose current content is `line`.
    [[nodiscard]] std::shared_ptr<const CodeParagraph>
    build(int index, const CodeLine& line, const CodeTextStyle& style, double width);
    [[nodiscard]] CodeParagraphProvider& provider() { return m_provider; }

private:
    CodeLineEditingController* m_controller;
    CodeParagraphProvider m_provider;
};

} // namespace mirt::engine
