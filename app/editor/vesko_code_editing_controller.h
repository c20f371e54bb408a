#pragma once

#include "editor/markdown_editing_rules.h"
#include "editor/markdown_highlight.h"
#include "editor_engine/view/code_line_span.h"
#include "ui_kit/app_theme.h"
#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/model/code_lines.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirt::editor {

// The note editor's editing controller: the Markdown editing rules on the engine's hooks, the
// whole note text joined once per line list (the view and the tools ask for it often), and,
// with a core, every painted line styled from the core's Markdown analysis.
class VeskoCodeEditingController : public engine::CodeLineEditingControllerImpl,
                                   public engine::CodeLineSpanProvider {
public:
    explicit VeskoCodeEditingController(const QString& text = {});
    // A controller whose lines are highlighted through `api`; the callbacks receive the syntax
    // nodes around the selection and the headings after each analysis, queued.
    VeskoCodeEditingController(const QString& text, core_bridge::CoreLibApi& api,
                               MarkdownHighlight::AstTagsCallback onAncestorAstTagsParsed,
                               MarkdownHighlight::HeadingsCallback onMarkdownHeadingsParsed,
                               MarkdownHighlight::Defer defer = {},
                               MarkdownHighlight::FailureReport report = {});
    ~VeskoCodeEditingController() override;

    [[nodiscard]] std::optional<engine::CodeLineSpan>
    buildTextSpan(int index, const engine::CodeLine& codeLine, const engine::CodeLineSpan& textSpan,
                  const engine::CodeTextStyle& style) override;

    // Colours fenced code with the two code themes (the editor body hands the same two cached
    // maps on every build, which keeps the colourer).
    void initCodeTheme(const CodeThemeMap* lightCodeTheme, const CodeThemeMap* darkCodeTheme)
    {
        if (m_highlight)
            m_highlight->initCodeTheme(lightCodeTheme, darkCodeTheme);
    }
    void addSpansListener(const engine::Listener& listener) override
    {
        m_spansNotifier.addListener(listener);
    }
    void removeSpansListener(const engine::Listener& listener) override
    {
        m_spansNotifier.removeListener(listener);
    }
    // Restyles every line's finished span as the last step (the template placeholder tint): it
    // receives the highlighted span, or the plain one when there is no highlight, and answers
    // the span to draw.
    using SpanDecorator = std::function<engine::CodeLineSpan(
        const engine::CodeLineSpan& span, const engine::CodeTextStyle& style,
        ui_kit::AppBrightness brightness)>;
    void setSpanDecorator(SpanDecorator decorator) { m_spanDecorator = std::move(decorator); }

    // The appearance the lines are styled for; a change has the views style every line again.
    void setBrightness(ui_kit::AppBrightness brightness)
    {
        if (brightness == m_brightness)
            return;
        m_brightness = brightness;
        m_spansNotifier.notifyListeners();
    }
    [[nodiscard]] uint64_t latestContentHash() const
    {
        return m_highlight ? m_highlight->latestContentHash() : 0;
    }
    [[nodiscard]] MarkdownHighlight* markdownHighlight() const { return m_highlight.get(); }

    // The note text; joined again only when the line list changed.
    [[nodiscard]] QString text() const override;
    // How many times the text was joined, for tests of the cache.
    [[nodiscard]] int textJoinCount() const { return m_textJoinCount; }

    // The last change moved only the selection; cleared by whoever consumes it.
    [[nodiscard]] bool selectionOnlyChanged() const { return m_selectionOnlyChanged; }
    bool takeSelectionOnlyChanged() { return std::exchange(m_selectionOnlyChanged, false); }

    [[nodiscard]] const MarkdownEditingRules& rules() const { return *m_rules; }

    // The engine's line list of a note text: its lines split at "\n".
    [[nodiscard]] static engine::CodeLines linesOfText(const QString& text);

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
    // Linear offset of the start of a line of the current line list; the starts are summed
    // once per line list, as the painter asks for every visible line.
    [[nodiscard]] int lineStartOffset(int line) const;
    [[nodiscard]] std::optional<engine::CodeLineSpan>
    highlightedTextSpan(int index, const engine::CodeTextStyle& style);

    std::shared_ptr<MarkdownEditingRules> m_rules;
    std::unique_ptr<MarkdownHighlight> m_highlight;
    MarkdownHighlight::Defer m_defer;
    SpanDecorator m_spanDecorator;
    ui_kit::AppBrightness m_brightness = ui_kit::AppBrightness::light;
    mutable std::optional<engine::CodeLines> m_cachedLines;
    mutable std::optional<QString> m_cachedText;
    mutable int m_textJoinCount = 0;
    mutable std::vector<int> m_lineStarts; // of m_cachedLines, empty until asked for
    bool m_selectionOnlyChanged = false;
    engine::Listener m_valueListener;
    engine::ChangeNotifier m_spansNotifier;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// True when both lists read the same storage, which only an untouched list does.
[[nodiscard]] bool isSameLineList(const engine::CodeLines& a, const engine::CodeLines& b);

} // namespace mirt::editor
