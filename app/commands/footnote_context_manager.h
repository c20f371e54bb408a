#pragma once

#include "commands/footnote_context_state.h"
#include "core_bridge/markdown_records.h"

#include <QList>
#include <optional>

namespace mirt::commands {

// The footnote at the caret and the moves it offers, read from the syntax nodes around it.
// The note editor implements it over its adapter.
class FootnoteContextManager {
public:
    virtual ~FootnoteContextManager() = default;

    [[nodiscard]] virtual FootnoteContextState
    resolve(const QList<core_bridge::AstTag>& ancestorTags) const = 0;
    // Select the reference, or put the caret behind the definition's "]:" and blanks; true
    // when the selection moved.
    virtual bool gotoReference(const QList<core_bridge::AstTag>& ancestorTags) = 0;
    virtual bool gotoDefinition(const QList<core_bridge::AstTag>& ancestorTags) = 0;
    virtual bool jumpToDefinitionLabel(const QString& label) = 0;
    // For a reference without definition: the template of a new definition at the end of the
    // note (its separator, "[^", the label and "]: ${1}"); none otherwise.
    [[nodiscard]] virtual std::optional<QString>
    buildAddDefinitionTemplateSource(const QList<core_bridge::AstTag>& ancestorTags) const = 0;
    virtual void moveSelectionToDocumentEnd() = 0;
};

} // namespace mirt::commands
