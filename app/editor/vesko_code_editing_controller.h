#pragma once

#include "editor/markdown_editing_rules.h"
#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/model/code_lines.h"

#include <QString>
#include <memory>
#include <optional>

namespace mirt::editor {

// The note editor's editing controller: the Markdown editing rules on the engine's hooks, and
// the whole note text joined once per line list, since the view and the tools ask for it often.
class VeskoCodeEditingController : public engine::CodeLineEditingControllerImpl {
public:
    explicit VeskoCodeEditingController(const QString& text = {});
    ~VeskoCodeEditingController() override;

    // The note text; joined again only when the line list changed.
    [[nodiscard]] QString text() const override;
    // How many times the text was joined, for tests of the cache.
    [[nodiscard]] int textJoinCount() const { return m_textJoinCount; }

    // The last change moved only the selection; cleared by whoever consumes it.
    [[nodiscard]] bool selectionOnlyChanged() const { return m_selectionOnlyChanged; }
    bool takeSelectionOnlyChanged() { return std::exchange(m_selectionOnlyChanged, false); }

    [[nodiscard]] const MarkdownEditingRules& rules() const { return *m_rules; }

    // Makes the current text a fresh baseline: no cached text, no pending prefix, no history.
    virtual void reset();
    void dispose() override;

protected:
    // Called after every change of the editing value; `linesChanged` is false when only the
    // selection moved.
    virtual void onContentValueChanged(bool linesChanged);

private:
    VeskoCodeEditingController(const QString& text, std::shared_ptr<MarkdownEditingRules> rules);
    void handleValueChanged();

    std::shared_ptr<MarkdownEditingRules> m_rules;
    mutable std::optional<engine::CodeLines> m_cachedLines;
    mutable std::optional<QString> m_cachedText;
    mutable int m_textJoinCount = 0;
    bool m_selectionOnlyChanged = false;
    engine::Listener m_valueListener;
};

// True when both lists read the same storage, which only an untouched list does.
[[nodiscard]] bool isSameLineList(const engine::CodeLines& a, const engine::CodeLines& b);

} // namespace mirt::editor
