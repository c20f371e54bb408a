/*
 * Keeps the joined note text, the line offsets and the Markdown styling in step with the engine's
 * line list. A value change either flags a selection-only move or resets the highlight result;
 * styling a line later acts on that state, by requesting an analysis or deferring a cursor
 * refresh. Restyling is announced through the spans notifier. The text and the line starts share
 * one cache, checked by storage identity, so styling many lines of an unchanged list joins the
 * text once.
 */
#include "editor/vesko_code_editing_controller.h"

#include "editor/code_line_offset_utils.h"
#include "editor_engine/model/code_line.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include <vector>

namespace mirt::editor {

namespace {

engine::CodeLineOptions markdownOptions(const std::shared_ptr<MarkdownEditingRules>& rules)
{
    engine::CodeLineOptions options;
    options.lineBreak = engine::TextLineBreak::lf;
    options.indentSize = 2;
    // The hooks share the rules with the controller, so they never outlive what they use.
    options.onNewLine = engine::NewLineHook(
        [rules](const engine::NewLineContext& context) { return rules->onNewLine(context); });
    options.onDeleteBackward = engine::DeleteBackwardHook(
        [rules](int line, int column) { return rules->onDeleteBackward(line, column); });
    options.onEdit = engine::EditHook([rules] { rules->onEdit(); });
    return options;
}

} // namespace

// Empty parts are kept, so an empty text gives one empty line and "a\n" gives two, "a" and "". A
// carriage return stays in its line.
engine::CodeLines VeskoCodeEditingController::linesOfText(const QString& text)
{
    std::vector<engine::CodeLine> lines;
    for (const QStringView line : QStringView(text).split(u'\n'))
        lines.emplace_back(line.toString());
    return engine::CodeLines::of(std::move(lines));
}

// Compares segment storage instead of characters, so the cost grows with the number of segments.
// Equal text held in separate storage counts as different, which costs a new join but never
// returns stale text.
bool isSameLineList(const engine::CodeLines& a, const engine::CodeLines& b)
{
    if (a.length() != b.length() || a.segments().size() != b.segments().size())
        return false;
    for (std::size_t i = 0; i < a.segments().size(); ++i) {
        if (!a.segments()[i].sharesStorageWith(b.segments()[i]))
            return false;
    }
    return true;
}

VeskoCodeEditingController::VeskoCodeEditingController(const QString& text)
    : VeskoCodeEditingController(text, std::make_shared<MarkdownEditingRules>())
{}

// The base class is initialised before the members, so the hooks copy the shared pointer before it
// is moved into m_rules. Both then use the same rules object.
VeskoCodeEditingController::VeskoCodeEditingController(const QString& text,
                                                       std::shared_ptr<MarkdownEditingRules> rules)
    : engine::CodeLineEditingControllerImpl(linesOfText(text), markdownOptions(rules)),
      m_rules(std::move(rules))
{
    // Kept as a member because removal goes by identity: dispose must pass this very listener.
    m_valueListener = engine::makeListener([this] { handleValueChanged(); });
    addListener(m_valueListener);
}

VeskoCodeEditingController::VeskoCodeEditingController(
    const QString& text, core_bridge::CoreLibApi& api,
    MarkdownHighlight::AstTagsCallback onAncestorAstTagsParsed,
    MarkdownHighlight::HeadingsCallback onMarkdownHeadingsParsed, MarkdownHighlight::Defer defer,
    MarkdownHighlight::FailureReport report)
    : VeskoCodeEditingController(text)
{
    // The default queues the work on the application object, so it runs in a later turn of the
    // event loop and not inside the call that deferred it.
    m_defer = defer ? defer : MarkdownHighlight::Defer([](std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                                  Qt::QueuedConnection);
    });
    m_highlight = std::make_unique<MarkdownHighlight>(api, std::move(onAncestorAstTagsParsed),
                                                      std::move(onMarkdownHeadingsParsed),
                                                      m_defer, std::move(report));
    m_highlight->setOnRestyle([this] { m_spansNotifier.notifyListeners(); });
}

VeskoCodeEditingController::~VeskoCodeEditingController()
{
    *m_alive = false;
}

// Without a decorator, a missing highlight is passed on as nullopt. With one, the caller's plain
// span stands in, so a span is always returned.
std::optional<engine::CodeLineSpan>
VeskoCodeEditingController::buildTextSpan(int index, const engine::CodeLine& /*codeLine*/,
                                          const engine::CodeLineSpan& textSpan,
                                          const engine::CodeTextStyle& style)
{
    std::optional<engine::CodeLineSpan> span = highlightedTextSpan(index, style);
    if (!m_spanDecorator)
        return span;
    return m_spanDecorator(span ? *span : textSpan, style, m_brightness);
}

// Besides styling the line, this drives the analysis: with no result yet it asks for one, and
// after a selection-only move it schedules a cursor refresh.
std::optional<engine::CodeLineSpan>
VeskoCodeEditingController::highlightedTextSpan(int index, const engine::CodeTextStyle& style)
{
    if (!m_highlight)
        return std::nullopt;
    const engine::CodeLines& lines = codeLines();
    const QString noteText = text();
    if (!m_highlight->hasResult()) {
        // A failed analysis stays failed until the text changes: no line asks the core again.
        if (!m_highlight->analysisFailed()) {
            const engine::TextSelection linear =
                textSelectionFromCodeLineSelection(lines, selection());
            m_highlight->parseAst(noteText, linear.start(), linear.end());
        }
    } else if (takeSelectionOnlyChanged()) {
        // Taking the flag cleared it, so of the lines styled after a move only the first schedules
        // a refresh.
        const engine::TextSelection linear = textSelectionFromCodeLineSelection(lines, selection());
        std::weak_ptr<bool> alive = m_alive;
        // The work may run after this controller is gone, so it checks the weak flag before
        // touching any member. The selection offsets are captured by value, as they stood when the
        // work was queued.
        m_defer([this, alive, linear] {
            if (const auto live = alive.lock(); live && *live && m_highlight)
                m_highlight->refreshCursorContext(linear.start(), linear.end());
        });
    }
    if (lines.isEmpty())
        return std::nullopt;
    const int line = std::clamp(index, 0, lines.length() - 1);
    // The window is a half-open range of the joined text without the line's break. An empty line
    // has an empty window and nothing to style.
    const int windowStart = lineStartOffset(line);
    const int windowEnd = windowStart + int(lines.at(line).text().size());
    if (windowEnd <= windowStart)
        return std::nullopt;
    QTextCharFormat lineStyle;
    // A font without a families list contributes its single family name, so the format gets at
    // least one entry.
    QStringList families = style.font.families();
    if (families.isEmpty())
        families.append(style.font.family());
    lineStyle.setFontFamilies(families);
    if (style.color)
        lineStyle.setForeground(*style.color);
    return m_highlight->renderTextSpan(noteText, lineStyle, m_brightness, windowStart, windowEnd);
}

QString VeskoCodeEditingController::text() const
{
    const engine::CodeLines& lines = codeLines();
    if (m_cachedText && m_cachedLines && isSameLineList(*m_cachedLines, lines))
        return *m_cachedText;
    ++m_textJoinCount;
    // The list is stored with the text as the key for the next comparison. The line starts belong
    // to the old list and must go at the same time.
    m_cachedLines = lines;
    m_cachedText = lines.asString();
    m_lineStarts.clear();
    return *m_cachedText;
}

int VeskoCodeEditingController::lineStartOffset(int line) const
{
    (void)text(); // makes the cached line list the current one
    if (m_lineStarts.empty()) {
        m_lineStarts.reserve(std::size_t(m_cachedLines->length()));
        int offset = 0;
        // Each line adds its length plus one for the break: "ab", "", "cd" start at 0, 3 and 4.
        for (const engine::CodeLine& codeLine : *m_cachedLines) {
            m_lineStarts.push_back(offset);
            offset += int(codeLine.text().size()) + 1;
        }
    }
    // An out-of-range line gets the nearest line's start; an empty list gives 0.
    return m_lineStarts.empty() ? 0 : m_lineStarts[std::size_t(std::clamp(line, 0, int(m_lineStarts.size()) - 1))];
}

// Only an unchanged list with a moved selection counts as a selection move. Having no previous
// value, or a change that touches neither, is treated as a line change.
void VeskoCodeEditingController::handleValueChanged()
{
    const std::optional<engine::CodeLineEditingValue>& previous = preValue();
    const bool sameLines = previous && isSameLineList(previous->codeLines, codeLines());
    const bool selectionMoved = previous && !(previous->selection == selection());
    if (sameLines && selectionMoved) {
        // Set before the hook runs, so an override can already read it.
        m_selectionOnlyChanged = true;
        onContentValueChanged(false);
    } else {
        onContentValueChanged(true);
    }
}

void VeskoCodeEditingController::onContentValueChanged(bool linesChanged)
{
    if (linesChanged && m_highlight)
        m_highlight->resetHighlightResult();
}

// The caches are dropped even if the line list is untouched, so the next text() joins again.
// Passing true also resets the highlight result.
void VeskoCodeEditingController::reset()
{
    m_cachedLines.reset();
    m_cachedText.reset();
    m_lineStarts.clear();
    m_rules->reset();
    clearHistory();
    clearComposing();
    onContentValueChanged(true);
}

void VeskoCodeEditingController::dispose()
{
    reset();
    // The listener goes before the base class is disposed; the null check lets a repeated call
    // skip the removal.
    if (m_valueListener) {
        removeListener(m_valueListener);
        m_valueListener.reset();
    }
    engine::CodeLineEditingControllerImpl::dispose();
}

} // namespace mirt::editor
