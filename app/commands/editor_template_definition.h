#pragma once

#include <QString>
#include <optional>

namespace mirt::commands {

class EditorCommandManager;

// The Markdown template behind one formatting command. `templateText` holds author holes
// ("${1}", "{$1:label}"); a `linePrefix` or `useNumberedPrefix` makes it a line command that
// prefixes every selected line instead.
struct EditorTemplateDefinition final {
    QString commandId;
    QString templateText;
    std::optional<QString> linePrefix;
    bool useNumberedPrefix = false;

    // Inserts the template at the selection as one step; its holes start a template session.
    void apply(EditorCommandManager& manager) const;

    bool operator==(const EditorTemplateDefinition&) const = default;
};

} // namespace mirt::commands
