#pragma once

#include "commands/footnote_context_manager.h"

#include <QString>
#include <optional>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
}

namespace mirt::editor_tools {

[[nodiscard]] QString toString(commands::FootnoteContextKind kind);

// The footnote at the caret, read from the syntax nodes around the selection and the note's
// text: a reference leads to its definition (or offers to add one), a definition to its first
// reference. Works through the editor's adapter alone and keeps nothing between calls.
class FootnoteContextManager final : public commands::FootnoteContextManager {
public:
    using AncestorTags = QList<core_bridge::AstTag>;

    explicit FootnoteContextManager(commands::CodeLineEditingControllerAdapter& contentAdapter)
        : m_adapter(contentAdapter)
    {}

    [[nodiscard]] commands::FootnoteContextState
    resolve(const AncestorTags& ancestorTags) const override;
    bool gotoReference(const AncestorTags& ancestorTags) override;
    bool gotoDefinition(const AncestorTags& ancestorTags) override;
    bool jumpToDefinitionLabel(const QString& label) override;
    [[nodiscard]] std::optional<QString>
    buildAddDefinitionTemplateSource(const AncestorTags& ancestorTags) const override;
    void moveSelectionToDocumentEnd() override;

    // Text functions.
    // The first line starting "[^label]:"; none without one.
    [[nodiscard]] static std::optional<int> findDefinitionStart(const QString& text,
                                                                const QString& label);
    // The first "[^label]" not followed by ":"; none without one.
    [[nodiscard]] static std::optional<int> findReferenceStart(const QString& text,
                                                               const QString& label);
    [[nodiscard]] static std::optional<QString> labelFromReferenceSpan(const QString& text,
                                                                       int start, int end);
    // Reads at most 256 units and only the first line of the node.
    [[nodiscard]] static std::optional<QString> labelFromDefinitionSpan(const QString& text,
                                                                        int start, int end);
    [[nodiscard]] static QString safeSlice(const QString& text, int start, int end);
    // The line breaks that leave one blank line between the note and an added definition.
    [[nodiscard]] static QString definitionPrefix(const QString& text);
    // The label with every regular-expression metacharacter quoted.
    [[nodiscard]] static QString escapeLabel(const QString& label);

private:
    commands::CodeLineEditingControllerAdapter& m_adapter;
};

} // namespace mirt::editor_tools
