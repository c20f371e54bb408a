#pragma once

#include "core_bridge/markdown_highlight.h"
#include "core_bridge/markdown_records.h"
#include "editor/code_block_highlight.h"
#include "editor/highlight_style.h"
#include "editor/markdown_heading.h"
#include "editor_engine/view/code_line_span.h"
#include "ui_kit/app_theme.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::core_bridge {
class CoreLibApi;
}

namespace mirt::editor {

// The note's Markdown highlighting: hands the whole text to the core's analysis once per text
// change, keeps the result, styles each painted line from it, and passes the headings and the
// syntax nodes around the selection on. A failed analysis is remembered until the text changes,
// so a note the core cannot analyse costs one attempt per change, not one per painted line.
class MarkdownHighlight final {
public:
    using AstTagsCallback = std::function<void(const QList<core_bridge::AstTag>&)>;
    using HeadingsCallback = std::function<void(const QList<MarkdownHeading>&)>;
    // Runs work on the GUI thread after the current step, never inside a paint.
    using Defer = std::function<void(std::function<void()>)>;
    // Reports a failed analysis: its reason ("buffer_too_long", …) and message.
    using FailureReport = std::function<void(const QString& reason, const QString& message)>;

    MarkdownHighlight(core_bridge::CoreLibApi& api, AstTagsCallback onAncestorAstTagsParsed,
                      HeadingsCallback onMarkdownHeadingsParsed, Defer defer = {},
                      FailureReport report = {});
    ~MarkdownHighlight();

    // Analyses the text with the selection; true when a result was kept.
    bool parseAst(const QString& text, int selectionStart, int selectionEnd);
    [[nodiscard]] bool hasResult() const { return m_result.has_value(); }
    // The analysis of the current text failed; cleared by resetHighlightResult().
    [[nodiscard]] bool analysisFailed() const { return m_analysisFailed; }
    // Drops the result and the failure mark; the next paint analyses again.
    void resetHighlightResult();
    [[nodiscard]] uint64_t latestContentHash() const;
    // The content hash of the kept analysis when it is of `text`; none when the text was not
    // analysed yet (the live preview must not show an older fragment).
    [[nodiscard]] std::optional<uint64_t> contentHashOf(const QString& text) const;

    // The styled span of text[windowStart, windowEnd), or none without a result.
    [[nodiscard]] std::optional<engine::CodeLineSpan>
    renderTextSpan(const QString& text, const QTextCharFormat& lineStyle,
                   ui_kit::AppBrightness brightness, int windowStart, int windowEnd);

    // Asks the core for the nodes around the selection in the analysed text (by its hash).
    void refreshCursorContext(int selectionStart, int selectionEnd);

    // Colours fenced code and raw HTML with these code themes from now on; the same two maps
    // as last time keep the colourer and its caches.
    void initCodeTheme(const CodeThemeMap* lightCodeTheme, const CodeThemeMap* darkCodeTheme);
    [[nodiscard]] CodeBlockHighlight* codeBlockHighlight() const
    {
        return m_codeBlockHighlight.get();
    }
    // Called when pieces of code were coloured after their lines were painted.
    void setOnRestyle(std::function<void()> onRestyle) { m_onRestyle = std::move(onRestyle); }

private:
    void dispatch(const core_bridge::MarkdownHighlightResult& result);
    void reportFailure(const core_bridge::MarkdownHighlightFailure& failure);

    core_bridge::CoreLibApi& m_api;
    AstTagsCallback m_onAncestorAstTagsParsed;
    HeadingsCallback m_onMarkdownHeadingsParsed;
    Defer m_defer;
    FailureReport m_report;
    HighlightStyle m_styleResolver;
    core_bridge::MarkdownSharedBufferHighlighter m_buffer;
    QString m_lastParsedText;
    std::optional<core_bridge::MarkdownHighlightResult> m_result;
    std::unique_ptr<CodeBlockHighlight> m_codeBlockHighlight;
    const CodeThemeMap* m_lightCodeTheme = nullptr;
    const CodeThemeMap* m_darkCodeTheme = nullptr;
    std::function<void()> m_onRestyle;
    bool m_analysisFailed = false;
    // Lets deferred deliveries find the highlighter gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
