#pragma once

#include "commands/footnote_context_manager.h"

namespace mirt::editor {

// Until the caret's footnote context is read from the syntax nodes, the editor reports no
// footnote at the caret; the footnote commands stay disabled.
class InertFootnoteContextManager final : public commands::FootnoteContextManager {
public:
    [[nodiscard]] commands::FootnoteContextState
    resolve(const QList<core_bridge::AstTag>&) const override
    {
        return {};
    }
    bool gotoReference(const QList<core_bridge::AstTag>&) override { return false; }
    bool gotoDefinition(const QList<core_bridge::AstTag>&) override { return false; }
    bool jumpToDefinitionLabel(const QString&) override { return false; }
    [[nodiscard]] std::optional<QString>
    buildAddDefinitionTemplateSource(const QList<core_bridge::AstTag>&) const override
    {
        return std::nullopt;
    }
    void moveSelectionToDocumentEnd() override {}
};

} // namespace mirt::editor
