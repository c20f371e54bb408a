#pragma once

#include "commands/template_session_manager.h"

namespace mirt::engine {
class CodeLineEditingController;
}

namespace mirt::editor {

// Inserts the formatting templates without a placeholder session: hole 1 takes the selected
// text (or the caret, or its label selected), other holes vanish or leave their label, and a
// line prefix goes in front of every selected line. With no session there is nothing to walk,
// so Tab and Enter reach the editing controller.
class PlainTemplateSessionManager final : public commands::TemplateSessionManager {
public:
    PlainTemplateSessionManager() = default;
    // The controller edits go through; inserting does nothing before.
    void attachController(engine::CodeLineEditingController& controller) { m_controller = &controller; }

    [[nodiscard]] bool hasPlaceholders() const override { return false; }
    [[nodiscard]] bool isActive() const override { return false; }
    void applyTemplateAtSelection(commands::CodeLineEditingControllerAdapter& adapter,
                                  const QString& templateText,
                                  const std::optional<QString>& linePrefix,
                                  bool useNumberedPrefix) override;
    void next(commands::CodeLineEditingControllerAdapter&) override {}
    void prev(commands::CodeLineEditingControllerAdapter&) override {}
    void removePlaceholders(commands::CodeLineEditingControllerAdapter&) override {}
    [[nodiscard]] bool canNextAtCursor(const engine::TextSelection&) const override
    {
        return false;
    }

private:
    void applyHoleTemplate(commands::CodeLineEditingControllerAdapter& adapter,
                           const QString& templateText);
    void applyLinePrefix(commands::CodeLineEditingControllerAdapter& adapter,
                         const QString& prefix, bool numbered);

    engine::CodeLineEditingController* m_controller = nullptr;
};

} // namespace mirt::editor
