/*
 * Turns key text and input-method events into edits of a single line, and answers the input
 * method's queries about that line. Both kinds of input become a delta built by deltaFor against
 * m_remoteValue, the line as the input method last knew it; updateEditingValueWithDeltas then adds
 * pairing and writes the result through the controller. onControllerChanged compares the real line
 * with m_remoteValue and asks for a new query only when they differ. Separately, floating-cursor
 * steps share a starting offset and a timer that keeps scrolling while the caret rests on an edge.
 */
#include "editor_engine/view/code_input_controller.h"

#include "editor_engine/model/code_line_editing_controller.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_floating_cursor_controller.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QTextBoundaryFinder>

namespace mirt::engine {

namespace {

struct ClosureSymbol {
    QChar opening;
    QChar closing;
};

constexpr ClosureSymbol kBrackets[] = {{u'{', u'}'}, {u'[', u']'}, {u'(', u')'}};
// Kept apart from the brackets because the same character opens and closes, so its role has to be
// worked out from the text before the caret.
constexpr QChar kQuotes[] = {u'\'', u'"', u'`'};
// Wrapping a selection needs no choice between opening and closing, so brackets and quotes share
// one table here.
constexpr ClosureSymbol kWrappingPairs[] = {{u'{', u'}'},   {u'[', u']'}, {u'(', u')'},
                                            {u'\'', u'\''}, {u'"', u'"'}, {u'`', u'`'}};

// The user-perceived characters of a text.
QStringList graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    while (finder.toNextBoundary() != -1) {
        const int end = finder.position();
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

// Decides whether a typed opener gets its own closer by comparing unmatched openers on the left
// with unmatched closers on the right. Typing ( at the start of "a)" gives left 0 and right 1, so
// no closer is added: the new bracket pairs with the one already there. In "foo" both are 0 and a
// pair is made.
bool shouldAutoClosed(const QString& s, int o, const ClosureSymbol& pair)
{
    if (s.isEmpty())
        return true;
    const QStringList characters = graphemes(s);
    int left = 0;
    int right = 0;
    const QString opening(pair.opening);
    const QString closing(pair.closing);
    for (int i = 0; i < characters.size(); ++i) {
        // The character just after the caret counts on the left side.
        if (i <= o) {
            if (characters[i] == opening)
                ++left;
            else if (characters[i] == closing)
                --left;
        } else {
            if (characters[i] == closing)
                ++right;
            else if (characters[i] == opening)
                --right;
        }
    }
    // Surplus closers on the left are ignored: at the end of "a) b" left is -1, and without the
    // clamp an unrelated earlier bracket would stop the pairing.
    return qMax(left, 0) >= right;
}

// Whether a letter or digit (with any combining marks) ends right before `o`: a quote there is
// an apostrophe or a closing quote, never an opening one.
bool letterOrDigitBefore(const QString& s, int o)
{
    int i = qMin(o, int(s.size()));
    while (i > 0) {
        char32_t c = s.at(i - 1).unicode();
        int width = 1;
        // A character outside the basic plane takes two units, so both are joined before it is
        // classified and both are stepped over.
        if (QChar::isLowSurrogate(c) && i >= 2 && s.at(i - 2).isHighSurrogate()) {
            c = QChar::surrogateToUcs4(s.at(i - 2), s.at(i - 1));
            width = 2;
        }
        // An e followed by a combining accent counts as a letter: the accent is skipped and the e
        // decides.
        if (!QChar::isMark(c))
            return QChar::isLetterOrNumber(c);
        i -= width;
    }
    return false;
}

// Past either end of the line the answer is false, so the end of the line acts as a separator.
bool letterOrDigitAt(const QString& s, int o)
{
    if (o < 0 || o >= s.size())
        return false;
    char32_t c = s.at(o).unicode();
    if (QChar::isHighSurrogate(c) && o + 1 < s.size() && s.at(o + 1).isLowSurrogate())
        c = QChar::surrogateToUcs4(s.at(o), s.at(o + 1));
    return QChar::isLetterOrNumber(c);
}

// A backslash escapes string quotes; in a Markdown code span it is a plain character, so a
// backtick is never escaped.
bool escapedQuoteAt(const QString& s, int o, QChar quote)
{
    if (quote == u'`')
        return false;
    // Only an odd run of backslashes escapes the quote: one escapes it, while two are an escaped
    // backslash followed by a plain quote.
    int backslashes = 0;
    while (o - backslashes > 0 && s.at(o - backslashes - 1) == u'\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

// Whether a quote opened before `o` is still open there. Quotes are matched left to right; one
// after a letter or digit opens nothing, so apostrophes (don't, it's) never count as openers.
bool quoteOpenAt(const QString& s, int o, QChar quote)
{
    bool open = false;
    const int end = qMin(o, int(s.size()));
    for (int i = 0; i < end; ++i) {
        if (s.at(i) != quote || escapedQuoteAt(s, i, quote))
            continue;
        // Closing is tested before the letter check, since a closing quote often follows a letter.
        // In "it's 'a" the quote at 2 follows t and opens nothing, the one at 5 follows a space
        // and opens, so at 7 the result is true.
        if (open)
            open = false;
        else if (!letterOrDigitBefore(s, i))
            open = true;
    }
    return open;
}

// A pair opens only between separators: next to a letter or digit the quote is part of a word,
// and next to the same quote it lengthens a run (a code fence, a doubled delimiter).
bool shouldAutoQuoted(const QString& s, QChar quote, int o)
{
    if (letterOrDigitBefore(s, o) || letterOrDigitAt(s, o))
        return false;
    if (o > 0 && s.at(o - 1) == quote)
        return false;
    return o >= s.size() || s.at(o) != quote;
}

// Only the character at the caret counts, whether it was typed or paired. At the end of the line
// there is nothing to step over, and the bounds check also guards the index below.
bool shouldSkipClosed(const QString& s, int o, const ClosureSymbol& pair)
{
    if (s.isEmpty() || o >= s.size() || o < 0)
        return false;
    return s.at(o) == pair.closing;
}

// The typed closing character moves the caret over the one already there.
CodeTextEditingDelta steppedOver(const CodeTextEditingDelta& delta)
{
    CodeTextEditingDelta skip = delta;
    // The line text stays as it is and only the caret moves: typing ) at 1 in "()" leaves the text
    // alone and puts the caret at 2.
    skip.kind = CodeTextEditingDelta::Kind::nonTextUpdate;
    skip.text.clear();
    skip.selection = TextSelection::collapsed(delta.start + 1);
    return skip;
}

} // namespace

CodeInputController::CodeInputController(CodeLineEditingController* controller)
    : m_controller(controller)
{
    m_floatingAutoScroll.setInterval(kFloatingCursorAutoScrollMs);
    // The timer repeats until stopped. Capturing this is fine because the timer is a member and
    // goes away with the controller.
    m_floatingAutoScroll.callOnTimeout([this] { floatingCursorAutoScrollTick(); });
}

// Projects a selection that may span lines onto the line of its base. With the base at offset 3
// and the extent on a later line, the part from 3 to the end of the line is selected; with the
// extent on an earlier line, the part from 0 to 3.
TextEditingValue CodeInputController::currentValue() const
{
    const CodeLineSelection selection = m_controller->selection();
    const QString& text = m_controller->codeLines().at(selection.baseIndex).text();
    TextSelection projected;
    if (selection.baseIndex == selection.extentIndex)
        projected = {selection.baseOffset, selection.extentOffset, selection.extentAffinity};
    else if (selection.baseIndex < selection.extentIndex)
        projected = {selection.baseOffset, int(text.size()), selection.extentAffinity};
    else
        projected = {0, selection.baseOffset, selection.extentAffinity};
    return {text, projected, m_controller->composing()};
}

CodeTextEditingDelta CodeInputController::smartInsertion(const CodeTextEditingDelta& delta)
{
    // Longer insertions, such as a committed word, pass through untouched; only a single typed
    // character can pair or step over.
    if (delta.kind != CodeTextEditingDelta::Kind::insertion || delta.text.size() != 1)
        return delta;
    const QChar typed = delta.text.at(0);
    const QString& s = delta.oldText;
    const int o = delta.start;
    for (const ClosureSymbol& pair : kBrackets) {
        if (typed == pair.opening) {
            if (!shouldAutoClosed(s, o, pair))
                return delta;
            // The selection is left as computed for one character, which puts the caret inside the
            // pair: ( typed at 3 inserts "()" at 3 and the caret stays at 4.
            CodeTextEditingDelta paired = delta;
            paired.text = QString(pair.opening) + pair.closing;
            return paired;
        }
        if (typed == pair.closing) {
            if (!shouldSkipClosed(s, o, pair))
                return delta;
            return steppedOver(delta);
        }
    }
    for (const QChar quote : kQuotes) {
        if (typed != quote)
            continue;
        // After an escaping backslash the quote is ordinary text, so it neither pairs nor steps
        // over.
        if (escapedQuoteAt(s, o, quote))
            return delta;
        const bool open = quoteOpenAt(s, o, quote);
        if (open && o < s.size() && s.at(o) == quote) {
            // The closer is already there, typed or paired before: step over it.
            return steppedOver(delta);
        }
        // With a quote still open this one closes it and stays single: typing a double quote after
        // "abc preceded by one adds just that character.
        if (open || !shouldAutoQuoted(s, quote, o))
            return delta;
        CodeTextEditingDelta paired = delta;
        paired.text = QString(quote) + quote;
        return paired;
    }
    return delta;
}

CodeTextEditingDelta CodeInputController::smartReplacement(const CodeTextEditingDelta& delta,
                                                           bool selectionSpansLines,
                                                           int selectionStart, int selectionEnd)
{
    // A selection across lines is visible here only as its part on the base's line, so wrapping
    // would enclose just a fragment.
    if (delta.kind != CodeTextEditingDelta::Kind::replacement || selectionSpansLines ||
        delta.text.size() != 1)
        return delta;
    for (const ClosureSymbol& pair : kWrappingPairs) {
        if (delta.text.at(0) != pair.opening)
            continue;
        CodeTextEditingDelta wrapped = delta;
        wrapped.text = QString(pair.opening) +
                       delta.oldText.mid(delta.start, delta.end - delta.start) + pair.closing;
        // The wrapped text stays selected, so wrapping can be repeated. With "abc" selected at 4
        // to 7, typing ( writes "(abc)" and selects 5 to 8.
        wrapped.selection = {selectionStart + 1, selectionEnd + 1, delta.selection.affinity};
        return wrapped;
    }
    return delta;
}

void CodeInputController::updateEditingValueWithDeltas(const QList<CodeTextEditingDelta>& deltas)
{
    if (deltas.isEmpty())
        return;
    const TextEditingValue remote = m_remoteValue.value_or(currentValue());
    for (const CodeTextEditingDelta& delta : deltas) {
        // Only a lone line break that replaces nothing takes this route. Longer text containing
        // breaks, or a break that replaces selected text, goes on to edit().
        if (delta.kind == CodeTextEditingDelta::Kind::insertion && delta.text == u"\n") {
            TextEditingValue value = remote;
            for (const CodeTextEditingDelta& each : deltas)
                value = each.apply();
            // Records what the input method believes the line to be, so that when applyNewLine
            // leaves a different line, onControllerChanged notices and asks for a new query.
            m_remoteValue = value;
            m_controller->applyNewLine();
            return;
        }
    }
    TextEditingValue value = remote;
    bool rewritten = false;
    // Read once, before anything is written, so wrapping uses the selection as it was when the
    // deltas arrived.
    const CodeLineSelection selection = m_controller->selection();
    for (const CodeTextEditingDelta& delta : deltas) {
        CodeTextEditingDelta effective = delta;
        // Pairs are made for committed text only; a composition is the input method's own.
        if (!delta.composing.isValid() || delta.composing.isCollapsed()) {
            if (delta.kind == CodeTextEditingDelta::Kind::insertion)
                effective = smartInsertion(delta);
            else if (delta.kind == CodeTextEditingDelta::Kind::replacement)
                effective = smartReplacement(delta, !selection.isSameLine(),
                                             selection.start().offset, selection.end().offset);
        }
        if (!(effective == delta))
            rewritten = true;
        // Each delta applies to its own oldText and the result replaces the earlier one, so in a
        // batch the last delta decides what is written.
        value = effective.apply();
    }
    if (value == remote)
        return;
    // When pairing changed the delta, the input method's idea of the line is now wrong. Leaving
    // m_remoteValue old makes onControllerChanged see a difference and request a query; otherwise
    // the values match and no request goes out.
    if (!rewritten)
        m_remoteValue = value;
    m_controller->edit(value);
    notifyUserInput();
}

// Builds the one-line delta for a commit followed by a preedit. With "ab", the caret at 2, commit
// "c" and preedit "xy" with its cursor at 1, it inserts "cxy" at 2, sets the caret to 2 + 1 + 1 =
// 4 and the composing range to 3 to 5.
CodeTextEditingDelta CodeInputController::deltaFor(const QString& commit, const QString& preedit,
                                                   int replacementStart, int replacementLength,
                                                   std::optional<int> preeditCursor) const
{
    const TextEditingValue value = m_remoteValue.value_or(currentValue());
    const int length = int(value.text.size());
    int start;
    int end;
    // An active composition is what the new text replaces, ahead of the selection; otherwise each
    // preedit update would add to the previous one.
    if (value.composing.isValid() && !value.composing.isCollapsed()) {
        start = value.composing.start;
        end = value.composing.end;
    } else {
        start = value.selection.start();
        end = value.selection.end();
    }
    // The remembered ranges may not fit the text, so both ends are forced inside it with start no
    // greater than end.
    start = qBound(0, start, length);
    end = qBound(start, end, length);
    if (replacementLength > 0 || replacementStart != 0) {
        // The replacement is relative to start and can only widen the range: with the caret at 5,
        // a start of -2 and length 2 give 3 to 5.
        const int from = qBound(0, start + replacementStart, length);
        const int to = qBound(from, from + qMax(0, replacementLength), length);
        start = qMin(start, from);
        end = qMax(end, to);
    }
    const QString inserted = commit + preedit;
    // Without a cursor attribute the caret goes to the end of the preedit.
    const int cursorInPreedit = qBound(0, preeditCursor.value_or(int(preedit.size())),
                                       int(preedit.size()));
    const int caret = start + int(commit.size()) + cursorInPreedit;
    const TextRange composing =
        preedit.isEmpty() ? TextRange::empty()
                          : TextRange{start + int(commit.size()),
                                      start + int(commit.size() + preedit.size())};
    CodeTextEditingDelta delta;
    delta.oldText = value.text;
    delta.text = inserted;
    delta.start = start;
    delta.end = end;
    delta.selection = TextSelection::collapsed(caret);
    delta.composing = composing;
    if (start == end)
        delta.kind = inserted.isEmpty() ? CodeTextEditingDelta::Kind::nonTextUpdate
                                        : CodeTextEditingDelta::Kind::insertion;
    else
        delta.kind = inserted.isEmpty() ? CodeTextEditingDelta::Kind::deletion
                                        : CodeTextEditingDelta::Kind::replacement;
    return delta;
}

void CodeInputController::typeText(const QString& text)
{
    if (m_readOnly || text.isEmpty())
        return;
    QString normalized = text;
    // Pairs go first; replacing single carriage returns first would turn each pair into two line
    // breaks.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    updateEditingValueWithDeltas({deltaFor(normalized, {}, 0, 0, std::nullopt)});
}

void CodeInputController::inputMethodEvent(const QInputMethodEvent& event)
{
    if (m_readOnly)
        return;
    // Drops one event during a floating-cursor gesture, so the input method's own update doesn't
    // compete with the caret being dragged.
    if (m_skipNextUpdate) {
        m_skipNextUpdate = false;
        return;
    }
    std::optional<int> preeditCursor;
    std::optional<TextSelection> requested;
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        // If an attribute type occurs more than once, the last one wins. A negative selection
        // length gives an extent before the base.
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor = attribute.start;
        else if (attribute.type == QInputMethodEvent::Selection)
            requested = TextSelection{attribute.start, attribute.start + attribute.length};
    }
    QString commit = event.commitString();
    commit.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    commit.replace(u'\r', u'\n');
    const QString& preedit = event.preeditString();
    const bool noText = commit.isEmpty() && preedit.isEmpty() && event.replacementLength() == 0;
    const TextEditingValue value = m_remoteValue.value_or(currentValue());
    // An empty event during a composition is not a no-op: it falls through to deltaFor, which
    // deletes the composing text.
    if (noText && !(value.composing.isValid() && !value.composing.isCollapsed())) {
        // Only a selection change inside the line.
        if (!requested)
            return;
        const int length = int(value.text.size());
        TextEditingValue moved = value;
        moved.selection = {qBound(0, requested->baseOffset, length),
                           qBound(0, requested->extentOffset, length)};
        if (moved == value)
            return;
        // Stored before the edit, so onControllerChanged finds the value it expects and doesn't
        // send the input method back to query its own change.
        m_remoteValue = moved;
        m_controller->edit(moved);
        return;
    }
    updateEditingValueWithDeltas({deltaFor(commit, preedit, event.replacementStart(),
                                           event.replacementLength(), preeditCursor)});
}

QVariant CodeInputController::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const TextEditingValue value = currentValue();
    switch (query) {
    case Qt::ImEnabled: return !m_readOnly;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
        if (!m_field)
            return QRectF();
        // The base, not the extent, because its line is the one reported to the input method.
        // While composing, the rectangle stays at the start of the composition instead of
        // following the caret.
        CodeLinePosition position = m_controller->selection().base();
        if (value.composing.isValid())
            position.offset = value.composing.start;
        return m_field->caretRect(position).value_or(QRectF());
    }
    case Qt::ImFont: return m_field ? QVariant(m_field->textStyle().font) : QVariant();
    case Qt::ImCursorPosition: return value.selection.extentOffset;
    case Qt::ImAnchorPosition: return value.selection.baseOffset;
    case Qt::ImSurroundingText: return value.text;
    case Qt::ImCurrentSelection:
        return value.text.mid(value.selection.start(),
                              value.selection.end() - value.selection.start());
    case Qt::ImHints:
        return int(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase);
    case Qt::ImEnterKeyType: return int(Qt::EnterKeyReturn);
    case Qt::ImReadOnly: return m_readOnly;
    default: return {};
    }
}

void CodeInputController::onControllerChanged()
{
    TextEditingValue value = currentValue();
    // A composing range that runs past the line's text can't belong to it: 3 to 6 on a
    // four-character line is reported as no composition.
    if (value.composing.isValid() &&
        qMax(value.composing.start, value.composing.end) > value.text.size())
        value.composing = TextRange::empty();
    if (m_remoteValue && *m_remoteValue == value)
        return;
    // Recorded even without focus, so the next delta is built on the current line.
    m_remoteValue = value;
    if (m_field && m_field->hasFocus() && !m_readOnly)
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput | Qt::ImCursorRectangle);
}

void CodeInputController::onFocusChanged(bool focused)
{
    if (!focused || m_readOnly) {
        if (m_controller->isComposing())
            m_controller->clearComposing();
    }
}

double CodeInputController::fontSize() const
{
    if (!m_field)
        return 0;
    const QFont& font = m_field->textStyle().font;
    // A font sized in points reports a pixel size of -1, so the point size is used then.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

void CodeInputController::updateFloatingCursor(const CodeFloatingCursorPoint& point)
{
    // Set on each step, since the input method may send updates throughout the gesture;
    // floatingCursorEnd clears it so the first input afterwards isn't lost.
    m_skipNextUpdate = true;
    if (!m_field || !m_floating)
        return;
    switch (point.phase) {
    case CodeFloatingCursorPoint::Phase::start: floatingCursorStart(); break;
    case CodeFloatingCursorPoint::Phase::update: floatingCursorUpdate(point.offset); break;
    case CodeFloatingCursorPoint::Phase::end: floatingCursorEnd(); break;
    }
}

void CodeInputController::floatingCursorStart()
{
    // A glide or edge scroll left from an earlier gesture would go on moving the new floating
    // caret.
    m_floating->stopGlide();
    m_floatingAutoScroll.stop();
    const CodeLineSelection selection = m_controller->selection();
    const auto offset = m_field->layout().calculateTextPositionViewportOffset(selection.extent());
    // A caret out of the window starts the floating caret at the text area's corner.
    m_floatingStartingOffset =
        offset.value_or(QPointF(m_field->padding().left(), m_field->padding().top()));
    // The present selection is stored as the landing selection, so an end with no update in
    // between leaves the caret where it was.
    m_floating->setFloatingCursorPositions(m_floatingStartingOffset, std::nullopt, std::nullopt,
                                           selection);
}

// Clamps the dragged caret to the text area, finds the text position under it and publishes both.
// When no position can be found it returns before changing the starting offset or the timer.
void CodeInputController::floatingCursorUpdate(QPointF delta)
{
    const QPointF p = m_floatingStartingOffset + delta;
    const double W = m_field->viewport()->width();
    const double H = m_field->viewport()->height();
    const QMargins& padding = m_field->padding();
    const bool visual = m_field->input().floatingCursorUseVisualBoundsForEdgeScroll();
    const double left = padding.left();
    const double right = W - padding.right();
    const double top = visual ? 0.0 : double(padding.top());
    const double bottom = visual ? H : H - padding.bottom();
    const double caretHeight = m_field->layout().preferredLineHeight();
    // In a viewport shorter than the caret the lower bound would fall above the top, and qBound
    // needs its limits in order.
    const double lowest = qMax(top, bottom - caretHeight);
    const QPointF q(qBound(left, p.x(), qMax(left, right)), qBound(top, p.y(), lowest));
    // Hit testing at the caret's middle picks the line it mostly covers: with 20-pixel lines
    // starting at 0, a caret top at 12 tests 22 and lands on the second line.
    const QPointF m = q + QPointF(0, caretHeight / 2);
    const auto position = m_field->layout().calculateTextPosition(m);
    if (!position)
        return;
    const auto f = m_field->layout().calculateTextPositionViewportOffset(*position);
    if (!f)
        return;
    // A finger pushed beyond an edge need not travel the excess back.
    if (q != p)
        m_floatingStartingOffset += q - p;
    // The comparisons are strict because a clamped coordinate equals the limit exactly, and that
    // must count as touching the edge.
    const bool inside = q.x() > left && q.x() < right && q.y() > top && q.y() < lowest;
    if (inside) {
        m_floatingAutoScroll.stop();
    } else if (!m_floatingAutoScroll.isActive()) {
        m_autoScrollCaret = q;
        m_autoScrollMiddle = m;
        m_floatingAutoScroll.start();
    } else {
        // Only the coordinates are refreshed: starting the timer again would reset its interval,
        // and quick updates could keep putting off the tick.
        m_autoScrollCaret = q;
        m_autoScrollMiddle = m;
    }
    const CodeLineSelection target = CodeLineSelection::fromPosition(*position);
    // The preview appears only when the floating caret is more than a font size right of the
    // landing place, as beyond the end of a short line. With the landing at 100 and a size of 14,
    // that is past 114.
    const bool preview = m.x() > f->x() + fontSize();
    m_floating->setFloatingCursorPositions(q, preview ? f : std::nullopt, f, target);
}

void CodeInputController::floatingCursorAutoScrollTick()
{
    if (!m_field || !m_floating || !m_floating->isShown()) {
        m_floatingAutoScroll.stop();
        return;
    }
    // Scrolls before hit testing, so the position found belongs to the text now under the caret.
    m_field->scroller().autoScrollWhenDraggingFloatingCursor(m_autoScrollCaret);
    const auto position = m_field->layout().calculateTextPosition(m_autoScrollMiddle);
    if (!position)
        return;
    const auto f = m_field->layout().calculateTextPositionViewportOffset(*position);
    if (!f)
        return;
    // The text moved under a still finger: the landing place follows it, so a release
    // puts the caret under the floating caret and not on a line scrolled away.
    const bool preview = m_autoScrollMiddle.x() > f->x() + fontSize();
    const CodeFloatingCursorState& state = m_floating->value();
    // The floating caret itself stays where it was; only the preview and the landing place change.
    m_floating->setFloatingCursorPositions(state.floatingCursorOffset,
                                           preview ? f : std::nullopt, f,
                                           CodeLineSelection::fromPosition(*position));
}

void CodeInputController::floatingCursorEnd()
{
    m_floatingAutoScroll.stop();
    // Copied, because clearing the floating state below also clears the selection kept in it.
    const auto selection = m_floating->value().finalCursorSelection;
    if (!selection) {
        // An end without a start: nothing to land on.
        m_floating->setFloatingCursorPositions();
        m_skipNextUpdate = false;
        return;
    }
    m_controller->setSelection(*selection);
    const auto offset = m_field->layout().calculateTextPositionViewportOffset(selection->base());
    if (!offset || (offset->x() >= 0 && offset->y() >= 0)) {
        m_floating->animateDisableFloatingCursor();
    } else {
        // A landing place above or left of the viewport is scrolled into view, and the floating
        // caret disappears at once instead of gliding.
        m_field->makePositionVisible(selection->base());
        m_floating->setFloatingCursorPositions();
    }
    m_skipNextUpdate = false;
}

} // namespace mirt::engine
