/*
 * Turns a piece of code into text with character formats laid over it. The language name gives a
 * grammar, the cache is asked for that grammar's runs of the exact text, and the runs are dressed
 * in theme formats that carry the code font. On a cache miss the piece is either highlighted at
 * once, if the engine is ready and has frame budget left, or queued and shown plain. Deferred
 * passes work through the queue, started by a new entry, a change of engine state or a pass that
 * ran out of time. A pass that highlighted something calls the restyle callback, so that rebuilt
 * lines can find their runs in the cache.
 */
#include "editor/code_block_highlight.h"

#include "editor/code_block_languages.h"
#include "editor/highlight_js_engine.h"
#include "editor/markdown_text_format.h"
#include "fonts/ui_font_resolve.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>

namespace mirt::editor {

namespace {

// The code as the highlighter sees it: every character beyond the Basic Multilingual Plane (a
// valid surrogate pair) replaced by one private-use character, U+E000 for the first, U+E001
// for the second and so on. The positions of the replacements, not their characters, lead the
// offsets back, so code that already holds such characters comes back unchanged.
struct PlaceholderText {
    QString text;
    // For "a", a pair, "b" and another pair these are 1 and 3, while the pairs start at 1 and 4 in
    // the code.
    QList<int> positions; // in `text`, ascending
};

PlaceholderText withPlaceholders(const QString& code)
{
    PlaceholderText out;
    const qsizetype length = code.size();
    bool any = false;
    // Stops at the first pair. Code without one is returned as it is with no positions, which
    // spares the caller the offset correction. A lone surrogate is not a pair and stays in the
    // text.
    for (qsizetype i = 0; i + 1 < length && !any; ++i)
        any = code.at(i).isHighSurrogate() && code.at(i + 1).isLowSurrogate();
    if (!any) {
        out.text = code;
        return out;
    }
    out.text.reserve(length);
    char16_t next = 0xE000;
    for (qsizetype i = 0; i < length; ++i) {
        if (i + 1 < length && code.at(i).isHighSurrogate() && code.at(i + 1).isLowSurrogate()) {
            out.positions.append(int(out.text.size()));
            out.text.append(QChar(next));
            // The 6,400th pair gets U+F8FF and later ones repeat it; offsets are unaffected, since
            // they depend on positions alone.
            next = next < 0xF8FF ? char16_t(next + 1) : next;
            ++i;
            continue;
        }
        out.text.append(code.at(i));
    }
    return out;
}

// An offset into the placeholder text as an offset into the code.
int codeOffset(const QList<int>& positions, int offset)
{
    // Each replacement strictly before the offset hid one UTF-16 unit. With positions 1 and 3,
    // offset 3 has one before it and becomes 4, the start of the second pair; offset 4 has two and
    // becomes 6, just past it. A converted offset therefore never falls inside a replaced pair.
    const auto before = std::lower_bound(positions.begin(), positions.end(), offset);
    return offset + int(before - positions.begin());
}

void deferToEventLoop(std::function<void()> work)
{
    // The queued connection makes even a call from the GUI thread wait for the event loop, so the
    // work cannot run inside the paint that asked for it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// The theme's style of one scope: "title.class" looks for "title.class_" first, then "title".
const QTextCharFormat* themeStyle(const CodeThemeMap& styles, const QString& scope)
{
    // Parts after the second are ignored: "title.class.inherited" is looked up as "title.class_",
    // then as "title".
    const QStringList parts = scope.split(u'.');
    if (parts.size() > 1) {
        const auto compound = styles.constFind(parts.at(0) + u'.' + parts.at(1) + u'_');
        if (compound != styles.constEnd())
            return &*compound;
    }
    const auto plain = styles.constFind(parts.at(0));
    return plain == styles.constEnd() ? nullptr : &*plain;
}

} // namespace

// The theme maps are kept as pointers and read when a theme is first needed, so they must outlive
// this object; either may be null. Without a `defer`, passes go through the event loop.
CodeBlockHighlight::CodeBlockHighlight(const CodeThemeMap* lightCodeTheme,
                                       const CodeThemeMap* darkCodeTheme,
                                       std::function<void()> onRestyle, Defer defer)
    : m_lightCodeTheme(lightCodeTheme), m_darkCodeTheme(darkCodeTheme),
      m_onRestyle(std::move(onRestyle)), m_defer(defer ? std::move(defer) : Defer(deferToEventLoop))
{
    m_engineListener = engine::makeListener([this] {
        // Pieces queued while the engine was loading have no pass of their own left; the state
        // change starts one for them.
        if (!m_pending.isEmpty())
            schedulePass();
    });
    HighlightJsEngine::instance().addStateListener(m_engineListener);
}

CodeBlockHighlight::~CodeBlockHighlight()
{
    *m_alive = false;
    HighlightJsEngine::instance().removeStateListener(m_engineListener);
}

engine::CodeLineSpan CodeBlockHighlight::highlightCodeBlock(const QString& code,
                                                            const QString& language,
                                                            const QString& baseFontFamily,
                                                            const QStringList& baseFallbackFamilies,
                                                            ui_kit::AppBrightness brightness)
{
    const QString codeFamily = QString::fromLatin1(kCodeFontFamily);
    RestyledTheme& theme = restyledTheme(
        brightness, fonts::UiFontResolve::fallbackAfterOverride(codeFamily, baseFontFamily,
                                                              baseFallbackFamilies)
                        .value_or(QStringList()));
    engine::CodeLineSpan span;
    span.text = code;
    if (code.isEmpty())
        return span;
    const std::optional<QString> grammar = CodeBlockLanguages::grammarFor(language);
    // Points into m_cache, which a later highlightNow may clear or rehash, so the runs are used up
    // here before anything else is highlighted.
    const CodeHighlightRuns* runs = grammar ? runsFor(code, *grammar) : nullptr;
    // Unknown language, overlong piece, failed engine or a piece still queued: all of them look
    // the same, one plain format over the whole text.
    if (!runs) {
        if (theme.root)
            span.formats.append({0, int(code.size()), *theme.root});
        return span;
    }
    const QTextCharFormat base = theme.root.value_or(QTextCharFormat());
    // Relies on runs that ascend and do not overlap. For 10 characters with runs at 0 (length 3)
    // and 5 (length 2), the formats are 0+3 scoped, 3+2 plain, 5+2 scoped and 7+3 plain, so no
    // character is left without one.
    int cursor = 0;
    for (const CodeHighlightRun& run : *runs) {
        if (run.start > cursor)
            span.formats.append({cursor, run.start - cursor, base});
        span.formats.append({run.start, run.length, formatForScopes(theme, run.scopes)});
        cursor = run.start + run.length;
    }
    if (cursor < code.size())
        span.formats.append({cursor, int(code.size()) - cursor, base});
    return span;
}

CodeBlockHighlight::RestyledTheme&
CodeBlockHighlight::restyledTheme(ui_kit::AppBrightness brightness, const QStringList& fallback)
{
    // One entry per brightness and fallback list, kept as long as this object. A theme map changed
    // after its entry was built is not read again.
    const QString key = QString::number(int(brightness)) + u'\u0002' + fallback.join(u'\u0001');
    auto it = m_themes.find(key);
    if (it != m_themes.end())
        return *it;
    RestyledTheme theme;
    const CodeThemeMap* source =
        brightness == ui_kit::AppBrightness::dark ? m_darkCodeTheme : m_lightCodeTheme;
    if (source) {
        const QString family = QString::fromLatin1(kCodeFontFamily);
        for (auto entry = source->constBegin(); entry != source->constEnd(); ++entry) {
            QTextCharFormat format = entry.value();
            // The block's own background (the Markdown theme's) shows behind the code.
            format.clearBackground();
            setFormatFamily(format, family, fallback);
            theme.styles.insert(entry.key(), format);
        }
        if (theme.styles.contains(u"root"_qs))
            theme.root = theme.styles.value(u"root"_qs);
        else if (theme.styles.contains(u"code_block"_qs))
            theme.root = theme.styles.value(u"code_block"_qs);
    }
    return *m_themes.insert(key, std::move(theme));
}

QTextCharFormat CodeBlockHighlight::formatForScopes(RestyledTheme& theme, const QStringList& scopes)
{
    // The cache sits inside the theme entry, so the same scopes under another brightness or font
    // list get their own format.
    const QString key = scopes.join(u' ');
    const auto cached = theme.byScopes.constFind(key);
    if (cached != theme.byScopes.constEnd())
        return *cached;
    // Inner scopes inherit what the outer ones set, like nested spans.
    QTextCharFormat format = theme.root.value_or(QTextCharFormat());
    for (const QString& scope : scopes) {
        // Merging overrides just the properties the inner style sets: an outer italic survives an
        // inner style that has nothing but a colour. A scope without a style changes nothing.
        if (const QTextCharFormat* style = themeStyle(theme.styles, scope))
            format.merge(*style);
    }
    theme.byScopes.insert(key, format);
    return format;
}

// Null means "show it plain", for now or for good. The cache is asked first, so pieces already
// highlighted keep their colours whatever the engine's state.
const CodeHighlightRuns* CodeBlockHighlight::runsFor(const QString& code, const QString& grammar)
{
    const auto byGrammar = m_cache.constFind(grammar);
    if (byGrammar != m_cache.constEnd()) {
        const auto hit = byGrammar->constFind(code);
        if (hit != byGrammar->constEnd())
            return &*hit;
    }
    if (code.size() > kMaxHighlightedLength)
        return nullptr;
    HighlightJsEngine& engine = HighlightJsEngine::instance();
    switch (engine.state()) {
    case HighlightJsEngine::State::failed:
        // Not queued, because a pass would only drop the entry again.
        return nullptr;
    case HighlightJsEngine::State::ready:
        // A grammar's first use compiles it: never inside a paint.
        if (engine.isCompiled(grammar) && engine.withinFrameBudget())
            return &highlightNow(code, grammar);
        break;
    case HighlightJsEngine::State::cold:
    case HighlightJsEngine::State::loading:
        break;
    }
    enqueue(code, grammar);
    return nullptr;
}

const CodeHighlightRuns& CodeBlockHighlight::highlightNow(const QString& code,
                                                          const QString& grammar)
{
    // The cache is emptied whole before the new piece goes in. With 1,048,000 characters held and
    // a limit of 1,048,576, a piece of 600 clears it and is then stored alone.
    if (m_cachedCount >= m_maxCachedPieces ||
        m_cachedCharacters + code.size() > m_maxCachedCharacters) {
        m_cache.clear();
        m_cachedCount = 0;
        m_cachedCharacters = 0;
    }
    const PlaceholderText shown = withPlaceholders(code);
    CodeHighlightRuns runs =
        HighlightJsEngine::instance().highlight(shown.text, grammar).value_or(CodeHighlightRuns());
    if (!shown.positions.isEmpty()) {
        for (CodeHighlightRun& run : runs) {
            // Both ends are converted, not just the start, because a run over a pair grows:
            // placeholder run 1 to 2 over a pair at 1 becomes 1 to 3, length 2.
            const int start = codeOffset(shown.positions, run.start);
            const int end = codeOffset(shown.positions, run.start + run.length);
            run.start = start;
            run.length = end - start;
        }
    }
    // A failure is kept too (as no scopes): the piece shows in the code's plain colour and is
    // not tried again on every paint.
    ++m_cachedCount;
    // The totals hold only because both callers check the cache first; inserting the same code
    // twice would count it twice.
    m_cachedCharacters += code.size();
    return *m_cache[grammar].insert(code, std::move(runs));
}

void CodeBlockHighlight::enqueue(const QString& code, const QString& grammar)
{
    const QString key = grammar + u'\u0001' + code;
    // Repeated paints ask for the same waiting piece, and the key set keeps it in the queue once.
    if (!m_pendingKeys.contains(key)) {
        m_pendingKeys.insert(key);
        m_pending.append({code, grammar});
    }
    schedulePass();
}

void CodeBlockHighlight::schedulePass()
{
    if (m_passScheduled)
        return;
    m_passScheduled = true;
    // The deferred work may run after this object is gone, so it tests the flag before touching
    // `this`.
    std::weak_ptr<bool> alive = m_alive;
    m_defer([this, alive] {
        if (const auto live = alive.lock(); live && *live)
            runPass();
    });
}

void CodeBlockHighlight::runPass()
{
    // Cleared first, so that anything below, including a listener called during the warm-up, can
    // schedule the next pass.
    m_passScheduled = false;
    HighlightJsEngine& engine = HighlightJsEngine::instance();
    if (engine.state() == HighlightJsEngine::State::cold)
        engine.warmUp();
    if (engine.state() == HighlightJsEngine::State::failed) {
        m_pending.clear();
        m_pendingKeys.clear();
        return;
    }
    if (engine.state() != HighlightJsEngine::State::ready)
        return; // the engine's listener brings us back when it is
    QElapsedTimer timer;
    timer.start();
    bool highlighted = false;
    // The time is checked between pieces, so one slow piece can overrun the 8 ms.
    while (!m_pending.isEmpty() && timer.nsecsElapsed() < kPassBudgetNs) {
        const Pending next = m_pending.takeFirst();
        m_pendingKeys.remove(next.grammar + u'\u0001' + next.code);
        // A paint may have highlighted the piece itself since it was queued.
        const auto byGrammar = m_cache.constFind(next.grammar);
        if (byGrammar != m_cache.constEnd() && byGrammar->contains(next.code))
            continue;
        highlightNow(next.code, next.grammar);
        highlighted = true;
    }
    if (!m_pending.isEmpty())
        schedulePass();
    if (highlighted && m_onRestyle)
        m_onRestyle();
}

} // namespace mirt::editor
