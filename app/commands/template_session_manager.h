#pragma once

#include "editor_engine/model/text_selection.h"

#include <QString>
#include <optional>

namespace mirt::commands {

class CodeLineEditingControllerAdapter;

// The template session of one open editor: the placeholders the note holds and moving between
// them. The editor tools implement it; the editing commands only insert templates and step
// through their holes.
class TemplateSessionManager {
public:
    virtual ~TemplateSessionManager() = default;

    // The session holds at least one placeholder.
    [[nodiscard]] virtual bool hasPlaceholders() const = 0;
    // The session still has holes to fill.
    [[nodiscard]] virtual bool isActive() const = 0;
    // A hole template when `linePrefix` is none and `useNumberedPrefix` false, else a
    // line-prefix template over the selected lines; one undo step.
    virtual void applyTemplateAtSelection(CodeLineEditingControllerAdapter& adapter,
                                          const QString& templateText,
                                          const std::optional<QString>& linePrefix,
                                          bool useNumberedPrefix) = 0;
    virtual void next(CodeLineEditingControllerAdapter& adapter) = 0;
    virtual void prev(CodeLineEditingControllerAdapter& adapter) = 0;
    // Removes every placeholder of the text as one undo step.
    virtual void removePlaceholders(CodeLineEditingControllerAdapter& adapter) = 0;
    // False without holes; with one hole true unless the selection covers exactly it.
    [[nodiscard]] virtual bool canNextAtCursor(const engine::TextSelection& selection) const = 0;
};

} // namespace mirt::commands
