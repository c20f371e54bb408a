/*
 * Keeps one analysis of the note's text and paints lines from it. parseAst() stores the result and
 * queues headings and syntax nodes for the callbacks; renderTextSpan() then looks up the ranges
 * that touch a window and turns their tags into character formats, passing fenced code and HTML
 * through the code colourer. The result, its text and its hash belong together, so a new parse
 * drops the old result first. Callbacks go through m_defer and check m_alive before they touch the
 * object.
 */
#include "editor/markdown_highlight.h"

#include "analytics/analytics_service.h"
#include "core_bridge/core_lib_api.h"
#include "editor/markdown_text_format.h"
#include "schema/md_highlight_generated.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

namespace mirt::editor {

namespace {

constexpr int kHardBreakKind = int(core_bridge::MdNodeType::hardBreak);
constexpr int kCodeBlockContentKind = int(core_bridge::MdNodeType::codeBlockContent);

bool isHtmlKind(int kind)
{
    return kind == int(core_bridge::MdNodeType::html) ||
           kind == int(core_bridge::MdNodeType::inlineHtml) ||
           kind == int(core_bridge::MdNodeType::htmlBlock);
}

// The language a code block names after its fence (possibly empty), none when it names none.
std::optional<QString> codeBlockLanguage(const md_highlight_fbs::FbsStyledRange& range)
{
    // Meta, code block and language are optional FlatBuffers fields, so each pointer may be null.
    // A language that is present but empty still counts as named, which keeps renderTextSpan()
    // from falling back to HTML.
    const auto* meta = range.meta();
    const auto* codeBlock = meta ? meta->codeBlock() : nullptr;
    const auto* lang = codeBlock ? codeBlock->lang() : nullptr;
    if (!lang)
        return std::nullopt;
    return QString::fromUtf8(lang->c_str(), qsizetype(lang->size()));
}
constexpr double kHardBreakAlpha = 0.3;

void deferOnGuiThread(std::function<void()> work)
{
    // Queued even when called on the GUI thread: the work waits for the event loop, so a parse
    // started while painting does not run the callbacks inside that paint.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void reportToAnalytics(const QString& reason, const QString& message)
{
    try {
        analytics::AnalyticsService::instance().trackFailureThrottled(
            {{QStringLiteral("reason"), reason}}, message);
    } catch (...) {
        // A report never disturbs painting.
    }
}

} // namespace

MarkdownHighlight::MarkdownHighlight(core_bridge::CoreLibApi& api,
                                     AstTagsCallback onAncestorAstTagsParsed,
                                     HeadingsCallback onMarkdownHeadingsParsed, Defer defer,
                                     FailureReport report)
    : m_api(api), m_onAncestorAstTagsParsed(std::move(onAncestorAstTagsParsed)),
      m_onMarkdownHeadingsParsed(std::move(onMarkdownHeadingsParsed)),
      m_defer(defer ? std::move(defer) : Defer(deferOnGuiThread)),
      m_report(report ? std::move(report) : FailureReport(reportToAnalytics)), m_buffer(api)
{}

// Queued work holds a raw pointer to this object and a weak pointer to the flag. Once the flag is
// false or gone, that work does nothing.
MarkdownHighlight::~MarkdownHighlight()
{
    *m_alive = false;
}

bool MarkdownHighlight::parseAst(const QString& text, int selectionStart, int selectionEnd)
{
    // Dropped before the attempt, so a failure leaves no result and renderTextSpan() returns none
    // instead of styling with old offsets.
    m_result.reset();
    // A text over the limit leaves the previous one here. contentHashOf() looks at m_result before
    // it compares, so the old text cannot match while there is no result.
    if (text.size() <= core_bridge::MarkdownSharedBufferHighlighter::kMaxCodeUnits)
        m_lastParsedText = text;
    // Negative offsets become 0 first, because -1 converted to uint32_t would be 4294967295.
    core_bridge::MarkdownHighlightOutcome outcome =
        m_buffer.highlight(text, uint32_t(std::max(0, selectionStart)),
                           uint32_t(std::max(0, selectionEnd)));
    if (auto* failure = std::get_if<core_bridge::MarkdownHighlightFailure>(&outcome)) {
        m_analysisFailed = true;
        reportFailure(*failure);
        return false;
    }
    m_analysisFailed = false;
    m_result.emplace(std::move(std::get<core_bridge::MarkdownHighlightResult>(outcome)));
    dispatch(*m_result);
    return true;
}

void MarkdownHighlight::reportFailure(const core_bridge::MarkdownHighlightFailure& failure)
{
    m_report(core_bridge::markdownHighlightFailureReason(failure.kind),
             failure.message.value_or(QString()));
}

// Copies what the listeners need out of the result now, since it may be replaced before the
// deferred work runs. Empty lists are delivered too, so a note that lost its last heading also
// clears the listener's list.
void MarkdownHighlight::dispatch(const core_bridge::MarkdownHighlightResult& result)
{
    QList<MarkdownHeading> headings;
    QList<core_bridge::AstTag> tags;
    if (result.success() && result.rangeCount() > 0) {
        const qsizetype length = m_lastParsedText.size();
        for (const core_bridge::HighlightHeadingItem& item : result.headings()) {
            // Bounds the cut to the parsed text: with length 10, an item 4 to 12 is cut as 4 to
            // 10, and an item starting at 11 is skipped.
            const int end = int(std::min<qsizetype>(item.end, length));
            if (item.start < 0 || item.start > end)
                continue;
            const QString headingText = m_lastParsedText.mid(item.start, end - item.start).trimmed();
            if (headingText.isEmpty())
                continue;
            headings.append({int(item.level), headingText, int(item.start), int(item.end)});
        }
        tags = result.ancestorTags();
    }
    std::weak_ptr<bool> alive = m_alive;
    m_defer([this, alive, headings] {
        if (alive.lock() && *alive.lock() && m_onMarkdownHeadingsParsed)
            m_onMarkdownHeadingsParsed(headings);
    });
    m_defer([this, alive, tags] {
        if (alive.lock() && *alive.lock() && m_onAncestorAstTagsParsed)
            m_onAncestorAstTagsParsed(tags);
    });
}

void MarkdownHighlight::initCodeTheme(const CodeThemeMap* lightCodeTheme,
                                      const CodeThemeMap* darkCodeTheme)
{
    // Compares the map addresses, not their contents, so a map changed in place does not rebuild
    // the colourer. The maps are kept as plain pointers and must outlive this object.
    if (m_codeBlockHighlight && lightCodeTheme == m_lightCodeTheme &&
        darkCodeTheme == m_darkCodeTheme)
        return;
    m_lightCodeTheme = lightCodeTheme;
    m_darkCodeTheme = darkCodeTheme;
    std::weak_ptr<bool> alive = m_alive;
    m_codeBlockHighlight = std::make_unique<CodeBlockHighlight>(
        lightCodeTheme, darkCodeTheme,
        [this, alive] {
            // Reads m_onRestyle when the colours arrive, so setOnRestyle() may be called before or
            // after this method.
            if (const auto live = alive.lock(); live && *live && m_onRestyle)
                m_onRestyle();
        },
        m_defer);
}

void MarkdownHighlight::resetHighlightResult()
{
    m_result.reset();
    m_analysisFailed = false;
}

uint64_t MarkdownHighlight::latestContentHash() const
{
    // 0 stands for "no analysis"; refreshCursorContext() relies on that and asks the core nothing.
    return m_result ? m_result->contentsHash() : 0;
}

std::optional<uint64_t> MarkdownHighlight::contentHashOf(const QString& text) const
{
    // The whole text is compared, so the hash is given only for exactly the string that was
    // analysed.
    if (!m_result || m_lastParsedText != text)
        return std::nullopt;
    return m_result->contentsHash();
}

void MarkdownHighlight::refreshCursorContext(int selectionStart, int selectionEnd)
{
    const uint64_t hash = latestContentHash();
    if (hash == 0)
        return;
    core_bridge::CursorContext context;
    try {
        context = m_api.getCursorContext(hash, uint32_t(std::max(0, selectionStart)),
                                         uint32_t(std::max(0, selectionEnd)));
    } catch (const std::exception&) {
        // The core no longer holds that analysis; the next text change analyses again.
        return;
    }
    const std::vector<core_bridge::AstTag>& nodes = context.ancestorTags.value();
    const QList<core_bridge::AstTag> tags(nodes.begin(), nodes.end());
    std::weak_ptr<bool> alive = m_alive;
    m_defer([this, alive, tags] {
        if (alive.lock() && *alive.lock() && m_onAncestorAstTagsParsed)
            m_onAncestorAstTagsParsed(tags);
    });
}

// Cuts the window out of the text, finds the ranges that overlap it by binary search and adds a
// format for each overlap. Offsets in the returned formats count from the window start, not from
// the start of the note.
std::optional<engine::CodeLineSpan>
MarkdownHighlight::renderTextSpan(const QString& text, const QTextCharFormat& lineStyle,
                                  ui_kit::AppBrightness brightness, int windowStart, int windowEnd)
{
    if (!m_result)
        return std::nullopt;
    const int length = int(text.size());
    // The end is clamped against the clamped start, so the length is never negative: window 5 to
    // 50 in a text of 20 becomes 5 to 20, and a window past the end gives an empty span.
    const int start = std::clamp(windowStart, 0, length);
    const int end = std::clamp(windowEnd, start, length);
    engine::CodeLineSpan span;
    span.text = text.mid(start, end - start);

    const int count = m_result->rangeCount();
    if (!m_result->success() || count == 0)
        return span;

    // A range whose bytes are malformed leaves the line without styles.
    bool malformed = false;
    // The flag stays set once a range could not be read; it stops both searches, whose answer
    // would then mean nothing.
    const auto rangeAt = [&](int index) {
        const auto* range = m_result->range(index);
        malformed = malformed || range == nullptr;
        return range;
    };
    // The ranges are sorted and disjoint: the first that ends after the window start, and the
    // first that starts at or after the window end, bound the ones this line touches.
    const auto firstWhere = [&](int from, auto&& reached) {
        // Needs the condition to be false up to some index and true from there on; gives `count`
        // when it is never true. With ranges 0–4, 4–9 and 12–15 and window 5 to 12, `first` is 1
        // (9 > 5) and `last` is 2 (12 >= 12), so just the middle range is painted.
        int low = from;
        int high = count;
        while (low < high && !malformed) {
            const int middle = low + (high - low) / 2;
            const auto* range = rangeAt(middle);
            if (range != nullptr && !reached(*range))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    const int first = firstWhere(0, [&](const auto& range) { return range.end() > start; });
    const int last = firstWhere(first, [&](const auto& range) { return range.start() >= end; });
    if (malformed)
        return span;

    QString display;
    QList<int> tagValues;
    for (int index = first; index < last; ++index) {
        const auto* range = rangeAt(index);
        if (range == nullptr)
            return engine::CodeLineSpan{span.text, {}, {}};
        // Clips the range to the window: range 4–9 in window 5 to 12 gives piece 5 to 9, stored as
        // start 0, length 4.
        const int pieceStart = std::max(int(range->start()), start);
        const int pieceEnd = std::min(int(range->end()), end);
        if (pieceEnd <= pieceStart)
            continue;
        tagValues.clear();
        if (const auto* tags = range->tags()) {
            for (const auto tag : *tags)
                tagValues.append(int(tag));
        }
        QTextCharFormat format = m_styleResolver.resolveStyleFromTagValues(
            tagValues, m_lightCodeTheme, lineStyle, brightness);
        const QStringView piece = QStringView(text).mid(pieceStart, pieceEnd - pieceStart);
        if (m_codeBlockHighlight) {
            // The fence's own language wins over the HTML fallback. Code without a language and
            // without an HTML tag stays empty here and gets the Markdown format below.
            std::optional<QString> language;
            if (tagValues.contains(kCodeBlockContentKind))
                language = codeBlockLanguage(*range);
            if (!language && std::any_of(tagValues.begin(), tagValues.end(), isHtmlKind))
                language = QStringLiteral("html");
            if (language) {
                const engine::CodeLineSpan code = m_codeBlockHighlight->highlightCodeBlock(
                    piece.toString(), *language, formatFamily(lineStyle),
                    formatFallback(lineStyle), brightness);
                // Without colours, which may still arrive through the restyle callback, the piece
                // keeps its Markdown format.
                if (code.formats.isEmpty())
                    span.formats.append({pieceStart - start, pieceEnd - pieceStart, format});
                // The code's colours over the block's Markdown style, which keeps its background.
                for (const QTextLayout::FormatRange& coded : code.formats) {
                    QTextCharFormat merged = format;
                    merged.merge(coded.format);
                    // The colourer counts from the start of the piece, so its offsets are moved:
                    // piece at 9, window at 5 and colour at 2 give 6.
                    span.formats.append({pieceStart - start + coded.start, coded.length, merged});
                }
                continue;
            }
        }
        // A hard break made of trailing spaces is shown as faint dots; one written with a
        // backslash is already visible and is left alone.
        if (!tagValues.isEmpty() && tagValues.last() == kHardBreakKind && !piece.contains(u'\\')) {
            if (display.isEmpty())
                display = span.text;
            for (int i = pieceStart; i < pieceEnd; ++i) {
                // One UTF-16 unit replaces another, so the display text keeps the length of
                // span.text and the format offsets fit both.
                if (text.at(i) == u' ')
                    display[i - start] = QChar(0x00B7);
            }
            // Without a foreground of its own the format has no colour to fade and stays as it is.
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                QColor colour = format.foreground().color();
                colour.setAlphaF(float(kHardBreakAlpha));
                format.setForeground(colour);
            }
        }
        span.formats.append({pieceStart - start, pieceEnd - pieceStart, format});
    }
    span.displayText = display;
    return span;
}

} // namespace mirt::editor
