#pragma once

#include "editor/code_highlight_run.h"
#include "editor/note_editor_code_theme.h"
#include "editor_engine/model/change_notifier.h"
#include "editor_engine/view/code_line_span.h"
#include "ui_kit/app_theme.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::editor {

// Colours pieces of fenced code (one line's part of a block) and raw HTML by language with the
// shared source-code highlighter, in the code theme of the appearance. Each distinct
// (code, grammar) is highlighted once. A paint never waits for the highlighter: a piece it
// cannot colour within the frame's budget (highlighter still loading, a grammar's first
// compilation, many new lines at once) shows in the code's plain colour, is highlighted after
// the frame, and `onRestyle` then asks the views to build their lines again.
class CodeBlockHighlight final {
public:
    // Runs work on the GUI thread after the current step.
    using Defer = std::function<void(std::function<void()>)>;

    CodeBlockHighlight(const CodeThemeMap* lightCodeTheme, const CodeThemeMap* darkCodeTheme,
                       std::function<void()> onRestyle = {}, Defer defer = {});
    ~CodeBlockHighlight();
    CodeBlockHighlight(const CodeBlockHighlight&) = delete;
    CodeBlockHighlight& operator=(const CodeBlockHighlight&) = delete;

    // The span of `code` (its text unchanged, formats over it) in `language`; the fonts are the
    // code font with the base family and its fallbacks after it.
    [[nodiscard]] engine::CodeLineSpan highlightCodeBlock(const QString& code,
                                                          const QString& language,
                                                          const QString& baseFontFamily,
                                                          const QStringList& baseFallbackFamilies,
                                                          ui_kit::AppBrightness brightness);

    [[nodiscard]] const CodeThemeMap* lightCodeTheme() const { return m_lightCodeTheme; }
    [[nodiscard]] const CodeThemeMap* darkCodeTheme() const { return m_darkCodeTheme; }
    [[nodiscard]] int cachedCount() const { return m_cachedCount; }
    [[nodiscard]] qsizetype cachedCharacters() const { return m_cachedCharacters; }
    // Tightens or loosens the cache's bounds from the next piece on.
    void setCacheLimits(int maxPieces, qsizetype maxCharacters)
    {
        m_maxCachedPieces = maxPieces;
        m_maxCachedCharacters = maxCharacters;
    }
    [[nodiscard]] int pendingCount() const { return int(m_pending.size()); }

    // The font every piece of code asks for first.
    static constexpr auto kCodeFontFamily = "Source Code Pro";
    // Longer pieces (a minified file pasted into a block) are not highlighted.
    static constexpr int kMaxHighlightedLength = 8'000;
    // Past this many highlighted pieces, or this much code in them, the cache starts over. Each
    // key typed into a code line makes a new piece of the whole line, so a count alone would let
    // the versions of one long line pile up.
    static constexpr int kMaxCachedPieces = 8'192;
    static constexpr qsizetype kMaxCachedCharacters = 1024 * 1024;
    // Highlighting after a frame yields to the event loop after this long.
    static constexpr qint64 kPassBudgetNs = 8'000'000;

private:
    struct RestyledTheme {
        CodeThemeMap styles;
        std::optional<QTextCharFormat> root;
        QHash<QString, QTextCharFormat> byScopes;
    };
    struct Pending {
        QString code;
        QString grammar;
    };

    RestyledTheme& restyledTheme(ui_kit::AppBrightness brightness, const QStringList& fallback);
    QTextCharFormat formatForScopes(RestyledTheme& theme, const QStringList& scopes);
    const CodeHighlightRuns* runsFor(const QString& code, const QString& grammar);
    const CodeHighlightRuns& highlightNow(const QString& code, const QString& grammar);
    void enqueue(const QString& code, const QString& grammar);
    void schedulePass();
    void runPass();

    QHash<QString, QHash<QString, CodeHighlightRuns>> m_cache;
    int m_cachedCount = 0;
    qsizetype m_cachedCharacters = 0;
    int m_maxCachedPieces = kMaxCachedPieces;
    qsizetype m_maxCachedCharacters = kMaxCachedCharacters;
    const CodeThemeMap* m_lightCodeTheme;
    const CodeThemeMap* m_darkCodeTheme;
    QHash<QString, RestyledTheme> m_themes;
    QList<Pending> m_pending;
    QSet<QString> m_pendingKeys;
    bool m_passScheduled = false;
    std::function<void()> m_onRestyle;
    Defer m_defer;
    engine::Listener m_engineListener;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
