/*
 * Expands template text into a note's numbered placeholder tokens, then tracks and walks those
 * tokens. An insertion turns author holes into tokens, scans the resulting note into a
 * TemplateSessionState, and writes text and selection through the adapter in one revocable
 * operation. Navigation first rescans the note if its text changed, finds the token at the
 * selection or the remembered one, and selects its neighbour in number order. The shared state is
 * the notifier's current TemplateSessionState and m_lastScannedText, which lets
 * refreshSessionFromText skip text already accounted for. Where a method builds the state itself,
 * it therefore sets both before writing the text.
 */
#include "editor_tools/templates/template_session_manager.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "platform/ecma_regex.h"

#include <QMap>
#include <algorithm>
#include <limits>

namespace mirt::editor_tools {

namespace {

// Each bracket is one UTF-16 unit, which is why isBlockHole can step over them with +1 and -1.
constexpr QChar kOpenBracket = QChar(0x2039);
constexpr QChar kCloseBracket = QChar(0x203A);

// Group 1 is the digit of "${1}"; groups 2 and 3 are the digit and label of "{$1:label}". One
// digit from 1 to 9 is accepted, so "${10}" is left as plain text. The label match is lazy and
// ends at the first "}"; it may be empty or span lines.
const platform::EcmaRegex& authorHolePattern()
{
    static const platform::EcmaRegex re(uR"(\$\{([1-9])\}|\{\$([1-9]):([\s\S]*?)\})");
    return re;
}

// Group 1 is the number and group 2 the label, which takes no part in the match for "‹3›". A label
// may hold line breaks but neither bracket, so tokens cannot nest.
const platform::EcmaRegex& placeholderTokenPattern()
{
    static const platform::EcmaRegex re(u"\u2039(\\d+)(?::([^\u2039\u203A]*))?\u203A");
    return re;
}

// The token pattern without captures, anchored at both ends for testing a text that has already
// been cut out.
const platform::EcmaRegex& completePlaceholderPattern()
{
    static const platform::EcmaRegex re(u"^\u2039\\d+(?::[^\u2039\u203A]*)?\u203A$");
    return re;
}

// The number of a token, none when its digits do not fit a signed 64-bit integer.
std::optional<int64_t> placeholderNumber(QStringView digits)
{
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok, 10);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

// Number 4 without a label gives "‹4›", number 5 with label "x" gives "‹5:x›". A label that is
// present but empty still writes the colon, so the token scans as labelled again.
QString placeholderToken(uint64_t number, const std::optional<QString>& label)
{
    QString token = kOpenBracket + QString::number(number);
    if (label)
        token += QChar(u':') + *label;
    return token + kCloseBracket;
}

// The upper bound is raised to `low` when it lies below it, because std::clamp is undefined for
// crossed bounds. For example, offset 7 with low 5 and high 3 gives 5.
int clampOffset(int offset, int low, int high)
{
    return std::clamp(offset, low, std::max(low, high));
}

// A negative offset on either side counts as no selection.
bool isValidSelection(const engine::TextSelection& selection)
{
    return selection.baseOffset >= 0 && selection.extentOffset >= 0;
}

// Expands the author holes of `source`; with `firstHoleText` the leftmost hole is replaced by
// that text verbatim (the user's selection), which is never read as template syntax itself.
ExpandedTemplate expandAuthorHoles(const QString& source, const QString& noteText,
                                   const std::optional<QString>& firstHoleText)
{
    // A hole as found in the template source: `end` is exclusive, and `label` is empty as an
    // optional for the "${1}" form but holds a string, possibly an empty one, for the labelled
    // form.
    struct AuthorHole {
        qsizetype start = 0;
        qsizetype end = 0;
        int digit = 0;
        std::optional<QString> label;
    };
    QList<AuthorHole> found;
    QRegularExpressionMatchIterator it = authorHolePattern().globalMatch(source);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        AuthorHole hole{match.capturedStart(), match.capturedEnd(), 0, std::nullopt};
        if (match.hasCaptured(1)) {
            hole.digit = match.capturedView(1).toInt();
        } else {
            hole.digit = match.capturedView(2).toInt();
            QString label = match.captured(3);
            // The token pattern admits no brackets inside a label, so leaving them in would keep
            // the finished token from being recognised as one.
            label.remove(kOpenBracket);
            label.remove(kCloseBracket);
            hole.label = label;
        }
        found.append(hole);
    }

    // Distinct digits in ascending order take the numbers after the note's highest.
    const bool replaceFirst = firstHoleText.has_value() && !found.isEmpty();
    // QMap iterates by ascending key, so numbers follow the digits and not the order in the text,
    // and repeated digits share one number. With 3 as the note's highest, "${2} ${1} ${2}" becomes
    // "‹5› ‹4› ‹5›". A hole replaced by the selection is left out, so its digit uses up a number
    // only if another hole carries it too.
    QMap<int, uint64_t> numberOfDigit;
    for (qsizetype i = replaceFirst ? 1 : 0; i < found.size(); ++i)
        numberOfDigit.insert(found[i].digit, 0);
    // The highest number is never negative, so the cast loses nothing, and counting on in unsigned
    // arithmetic cannot overflow just above the signed maximum.
    const auto base = uint64_t(TemplateSessionManager::maxPlaceholderId(noteText));
    uint64_t next = base;
    for (auto entry = numberOfDigit.begin(); entry != numberOfDigit.end(); ++entry)
        entry.value() = ++next;

    ExpandedTemplate out;
    // End of the part of `source` already handled; the literal text between two holes is copied
    // from here.
    qsizetype copied = 0;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const AuthorHole& hole = found[i];
        out.text += QStringView(source).mid(copied, hole.start - copied);
        copied = hole.end;
        if (i == 0 && replaceFirst) {
            out.text += *firstHoleText;
            continue;
        }
        const uint64_t number = numberOfDigit.value(hole.digit);
        // Hole offsets count from the start of the expanded text; applyHoleTemplate adds the
        // insertion point.
        const int start = int(out.text.size());
        out.text += placeholderToken(number, hole.label);
        // The token text carries the full unsigned number, while the signed id is capped at its
        // type's maximum.
        const int64_t id = number > uint64_t(std::numeric_limits<int64_t>::max())
                               ? std::numeric_limits<int64_t>::max()
                               : int64_t(number);
        out.holes.append({id, start, int(out.text.size()), hole.label.has_value()});
    }
    out.text += QStringView(source).mid(copied);
    return out;
}

} // namespace

std::shared_ptr<const TemplateSessionState> TemplateSessionState::empty()
{
    static const auto kEmpty = std::make_shared<const TemplateSessionState>();
    return kEmpty;
}

// No selection text is passed, so every author hole becomes a token. "${1}-{$2:x}" for a note
// containing "‹3›" gives "‹4›-‹5:x›".
ExpandedTemplate TemplateSessionManager::expandTemplate(const QString& source,
                                                        const QString& noteText)
{
    return expandAuthorHoles(source, noteText, std::nullopt);
}

int64_t TemplateSessionManager::maxPlaceholderId(const QString& text)
{
    // Without an opening bracket there can be no token, which spares ordinary notes the pattern
    // search.
    if (!text.contains(kOpenBracket))
        return 0;
    int64_t highest = 0;
    QRegularExpressionMatchIterator it = placeholderTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        if (const auto number = placeholderNumber(it.next().capturedView(1)))
            highest = std::max(highest, *number);
    }
    return highest;
}

// Matches come from left to right without overlap, so the list is in text order. Tokens whose
// number does not fit 64 bits are passed over and behave as plain text.
QList<TemplateHole> TemplateSessionManager::scanTemplateHoles(const QString& text)
{
    QList<TemplateHole> holes;
    if (!text.contains(kOpenBracket))
        return holes;
    QRegularExpressionMatchIterator it = placeholderTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const auto number = placeholderNumber(match.capturedView(1));
        if (!number)
            continue;
        holes.append(
            {*number, int(match.capturedStart()), int(match.capturedEnd()), match.hasCaptured(2)});
    }
    return holes;
}

bool TemplateSessionManager::isBlockHole(const TemplateHole& hole, const QString& text)
{
    if (!hole.hasLabel)
        return false;
    // The range excludes the two brackets. Clamping keeps it inside `text` even if the hole was
    // scanned from a longer one.
    const int start = clampOffset(hole.start + 1, 0, int(text.size()));
    const int end = clampOffset(hole.end - 1, start, int(text.size()));
    return QStringView(text).mid(start, end - start).contains(u'\n');
}

bool TemplateSessionManager::isCompletePlaceholderSpan(const QString& text, int start, int end)
{
    // Empty, reversed and out-of-range spans are refused before cutting, since QString::mid would
    // quietly shorten a range that runs past the end.
    if (start < 0 || start >= end || end > text.size())
        return false;
    return completePlaceholderPattern().match(text.mid(start, end - start)).hasMatch();
}

// Both ends must coincide with the token, brackets included; a caret never covers a hole.
bool TemplateSessionManager::selectionCoversHole(const engine::TextSelection& selection,
                                                 const TemplateHole& hole)
{
    return isValidSelection(selection) && !selection.isCollapsed() &&
           selection.start() == hole.start && selection.end() == hole.end;
}

bool TemplateSessionManager::selectionInHoleSpan(const engine::TextSelection& selection,
                                                 const TemplateHole& hole)
{
    if (!isValidSelection(selection) || hole.start >= hole.end)
        return false;
    // Two half-open ranges overlap when each starts before the other ends, so a selection that
    // merely touches an edge does not count.
    if (!selection.isCollapsed())
        return selection.start() < hole.end && hole.start < selection.end();
    // The end is exclusive, so in "‹1›‹2›" a caret at offset 3 belongs to the second token alone.
    return hole.start <= selection.baseOffset && selection.baseOffset < hole.end;
}

// Returns positions in `holes`, not ids. For "‹2› ‹1› ‹2›" the result is 1, 0, 2: the lowest
// number first, then equal numbers by their place in the text.
QList<int> TemplateSessionManager::sortedHoleIndices(const QList<TemplateHole>& holes)
{
    QList<int> indices(holes.size());
    for (int i = 0; i < indices.size(); ++i)
        indices[i] = i;
    std::stable_sort(indices.begin(), indices.end(), [&holes](int a, int b) {
        if (holes[a].id != holes[b].id)
            return holes[a].id < holes[b].id;
        return holes[a].start < holes[b].start;
    });
    return indices;
}

// Finds the first hole in navigation order with a strictly greater number and wraps to the first
// hole when there is none. With numbers 1, 4 and 6, after 4 comes 6 and after 6 comes 1. The id
// itself need not exist in the list, which navigate relies on for a placeholder that was typed
// over.
std::optional<int> TemplateSessionManager::holeIndexAfterId(const QList<TemplateHole>& holes,
                                                            int64_t id)
{
    const QList<int> order = sortedHoleIndices(holes);
    if (order.isEmpty())
        return std::nullopt;
    for (const int index : order) {
        if (holes[index].id > id)
            return index;
    }
    return order.first();
}

// Mirror of holeIndexAfterId: walks the order backwards to the nearest smaller number and wraps to
// the last hole. With 1, 4 and 6, before 4 comes 1 and before 1 comes 6.
std::optional<int> TemplateSessionManager::holeIndexBeforeId(const QList<TemplateHole>& holes,
                                                             int64_t id)
{
    const QList<int> order = sortedHoleIndices(holes);
    if (order.isEmpty())
        return std::nullopt;
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (holes[*it].id < id)
            return *it;
    }
    return order.last();
}

// Answers from the last stored state and does not scan the note.
bool TemplateSessionManager::hasPlaceholders() const
{
    return !state().holes.isEmpty();
}

bool TemplateSessionManager::isActive() const
{
    return hasPlaceholders();
}

void TemplateSessionManager::applyTemplateAtSelection(Adapter& adapter, const QString& templateText,
                                                      const std::optional<QString>& linePrefix,
                                                      bool useNumberedPrefix)
{
    insertTemplate(adapter, templateText, linePrefix, useNumberedPrefix);
}

// A present line prefix, even an empty string, or numbering selects the line mode, in which
// `templateText` is not used.
engine::TextSelection
TemplateSessionManager::insertTemplate(Adapter& adapter, const QString& templateText,
                                       const std::optional<QString>& linePrefix,
                                       bool useNumberedPrefix)
{
    if (!linePrefix && !useNumberedPrefix)
        return applyHoleTemplate(adapter, templateText);
    return applyLinePrefixTemplate(adapter, linePrefix, useNumberedPrefix);
}

// Replaces the selection with the expanded template. Selected text moves into the leftmost hole; a
// template without holes simply takes its place. The lowest numbered new token ends up selected,
// or the caret goes behind the inserted text when there is none.
engine::TextSelection TemplateSessionManager::applyHoleTemplate(Adapter& adapter,
                                                                const QString& source)
{
    const QString text = adapter.text();
    const engine::TextSelection selection = adapter.selection();
    const int length = int(text.size());
    const int start = clampOffset(selection.start(), 0, length);
    const int end = clampOffset(selection.end(), start, length);

    std::optional<QString> selectedText;
    if (isValidSelection(selection) && start < end)
        selectedText = text.mid(start, end - start);
    // Numbers are taken above the whole note including the selection, because selected text may
    // itself contain tokens and lives on inside the expansion.
    const ExpandedTemplate expanded = expandAuthorHoles(source, text, selectedText);
    const QString newText = text.left(start) + expanded.text + text.mid(end);
    const int newLength = int(newText.size());

    engine::TextSelection chosen;
    if (!expanded.holes.isEmpty()) {
        const TemplateHole first =
            *std::min_element(expanded.holes.cbegin(), expanded.holes.cend(),
                              [](const TemplateHole& a, const TemplateHole& b) {
                                  return a.id != b.id ? a.id < b.id : a.start < b.start;
                              });
        // Shifts the hole from template to note offsets. "${2} ${1}" inserted at offset 10 of a
        // note without placeholders becomes "‹2› ‹1›"; number 1 lies at 4 to 7, so 14 to 17 is
        // selected.
        chosen = {clampOffset(start + first.start, 0, newLength),
                  clampOffset(start + first.end, 0, newLength)};
    } else {
        chosen = engine::TextSelection::collapsed(
            clampOffset(start + int(expanded.text.size()), 0, newLength));
    }

    // Recorded before the text is written, so that a refresh triggered by the change finds this
    // text already scanned and does not replace the state chosen below.
    m_lastScannedText = newText;
    const QList<TemplateHole> scanned = scanTemplateHoles(newText);

    // A lone unlabelled placeholder is only where the caret would go: drop it and put the
    // caret there instead.
    if (scanned.size() == 1 && !scanned.first().hasLabel) {
        const TemplateHole& sole = scanned.first();
        const int tokenStart = clampOffset(sole.start, 0, newLength);
        const int tokenEnd = clampOffset(sole.end, tokenStart, newLength);
        QString shortened = newText;
        shortened.remove(tokenStart, tokenEnd - tokenStart);
        const auto caret =
            engine::TextSelection::collapsed(clampOffset(tokenStart, 0, int(shortened.size())));
        m_lastScannedText = shortened;
        m_state.set(TemplateSessionState::empty());
        adapter.runRevocableOp([&] {
            adapter.setValue({shortened, caret, engine::TextRange::empty()});
        });
        // Takes over the text as the editor holds it after the write. The state is then set to
        // empty once more; if it still is, the shared pointer is unchanged and listeners hear
        // nothing.
        m_lastScannedText = adapter.text();
        m_state.set(TemplateSessionState::empty());
        return caret;
    }

    // `scanned` lists the tokens of the whole note, older ones included, so the new token's index
    // must be looked up by its offsets. If it stays -1, stateForIndex keeps the previous anchor.
    int index = -1;
    if (!expanded.holes.isEmpty()) {
        for (int i = 0; i < scanned.size(); ++i) {
            if (scanned[i].start == chosen.start() && scanned[i].end == chosen.end()) {
                index = i;
                break;
            }
        }
    }
    m_state.set(stateForIndex(scanned, index));
    adapter.runRevocableOp([&] {
        adapter.setValue({newText, chosen, engine::TextRange::empty()});
    });
    return chosen;
}

// Widens the selection to whole lines and prefixes each of them. With numbering, "ab\ncd\nef" and
// a selection from 1 to 4 becomes "1. ab\n2. cd\nef" with the caret at 11, the end of the block.
engine::TextSelection TemplateSessionManager::applyLinePrefixTemplate(
    Adapter& adapter, const std::optional<QString>& linePrefix, bool useNumberedPrefix)
{
    const QString text = adapter.text();
    const engine::TextSelection selection = adapter.selection();
    const int length = int(text.size());
    const int selectionStart = clampOffset(selection.start(), 0, length);
    const int selectionEnd = clampOffset(selection.end(), selectionStart, length);

    int blockStart = 0;
    // The search starts before the selection, so a break right at its start is not taken for the
    // line's beginning. Offset 0 is excluded because lastIndexOf reads -1 as the last character. A
    // miss of -1 plus 1 gives the start of the text.
    if (selectionStart > 0)
        blockStart = int(text.lastIndexOf(u'\n', selectionStart - 1)) + 1;
    int blockEnd = selectionEnd;
    if (selectionEnd < length) {
        // Searching from the selection's end means that a selection ending at the start of a line
        // takes in that line as well.
        const qsizetype lineBreak = text.indexOf(u'\n', selectionEnd);
        blockEnd = lineBreak < 0 ? length : int(lineBreak);
    }

    // Splitting keeps empty parts, so blank lines and a wholly empty block also get a prefix, and
    // joining restores the same line breaks.
    QStringList lines = text.mid(blockStart, blockEnd - blockStart).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // A given prefix wins over numbering when both are requested.
        if (linePrefix)
            lines[i] = *linePrefix + lines[i];
        else if (useNumberedPrefix)
            lines[i] = QString::number(i + 1) + QStringLiteral(". ") + lines[i];
    }
    const QString block = lines.join(u'\n');
    const QString newText = text.left(blockStart) + block + text.mid(blockEnd);
    const auto caret = engine::TextSelection::collapsed(
        clampOffset(blockStart + int(block.size()), 0, int(newText.size())));
    adapter.runRevocableOp([&] { adapter.setValue({newText, caret, engine::TextRange::empty()}); });
    // The prefixes shifted the tokens behind them, so their offsets are scanned again; this
    // returns at once if the text change already led to a refresh.
    refreshSessionFromText(adapter.text());
    return caret;
}

// Rescans changed text and finds the current placeholder again by its number, since edits move
// offsets and list positions.
void TemplateSessionManager::refreshSessionFromText(const QString& text)
{
    if (text == m_lastScannedText)
        return;
    m_lastScannedText = text;
    const QList<TemplateHole> holes = scanTemplateHoles(text);
    // Refers into the state held by the notifier, so everything needed from it is read before a
    // new state is set.
    const TemplateSessionState& old = state();
    std::optional<int64_t> anchor = old.currentHoleId;
    if (old.currentIndex >= 0 && old.currentIndex < old.holes.size())
        anchor = old.holes[old.currentIndex].id;

    if (holes.isEmpty()) {
        m_state.set(TemplateSessionState::empty());
        return;
    }
    auto next = std::make_shared<TemplateSessionState>();
    next->holes = holes;
    // The first token in text order with the anchor's number becomes current. If the number is
    // gone, the index stays -1 and the anchor survives: with 4 typed over and 2 and 6 left, next
    // goes to 6 and prev to 2.
    if (anchor) {
        next->currentHoleId = anchor;
        for (int i = 0; i < holes.size(); ++i) {
            if (holes[i].id == *anchor) {
                next->currentIndex = i;
                break;
            }
        }
    }
    m_state.set(std::move(next));
}

void TemplateSessionManager::next(Adapter& adapter)
{
    navigate(adapter, true);
}

void TemplateSessionManager::prev(Adapter& adapter)
{
    navigate(adapter, false);
}

// The place to start from is chosen in this order: the number of a placeholder that is gone, the
// token at the selection, the stored current one, and finally either end of the navigation order.
void TemplateSessionManager::navigate(Adapter& adapter, bool forward)
{
    refreshSessionFromText(adapter.text());
    // Copied because makeCurrent replaces the state that owns the list.
    const QList<TemplateHole> holes = state().holes;
    if (holes.isEmpty())
        return;

    // The user typed over the current placeholder: continue from its number.
    if (state().currentIndex == -1 && state().currentHoleId) {
        const int64_t anchor = *state().currentHoleId;
        const std::optional<int> target =
            forward ? holeIndexAfterId(holes, anchor) : holeIndexBeforeId(holes, anchor);
        if (target)
            jumpToHole(adapter, *target);
        return;
    }

    const engine::TextSelection selection = adapter.selection();
    std::optional<int> at;
    for (int i = 0; i < holes.size(); ++i) {
        if (selectionCoversHole(selection, holes[i]) || selectionInHoleSpan(selection, holes[i])) {
            at = i;
            break;
        }
    }
    // The selection is outside all tokens, so the move continues from the stored placeholder.
    if (!at && state().currentIndex >= 0 && state().currentIndex < holes.size())
        at = state().currentIndex;

    const QList<int> order = sortedHoleIndices(holes);
    int target = forward ? order.first() : order.last();
    if (at) {
        makeCurrent(*at);
        if (holes.size() == 1) {
            target = *at;
        } else {
            const int position = int(order.indexOf(*at));
            const int count = int(order.size());
            // Going back adds count - 1 rather than subtracting 1, which keeps the remainder from
            // turning negative: from position 0 of 3, (0 + 2) % 3 is 2, the last one.
            target = order[(position + (forward ? 1 : count - 1)) % count];
        }
    }
    jumpToHole(adapter, target);
}

void TemplateSessionManager::jumpToHole(Adapter& adapter, int index)
{
    const QList<TemplateHole> holes = state().holes;
    if (holes.isEmpty())
        return;
    // An index out of range goes to the nearest end of the list, so 9 among three placeholders
    // selects the third.
    const int clamped = std::clamp(index, 0, int(holes.size()) - 1);
    const int length = int(adapter.text().size());
    const int start = clampOffset(holes[clamped].start, 0, length);
    const int end = clampOffset(holes[clamped].end, 0, length);
    // Made current before the selection moves, so that updateCurrentIndexFromSelection, if called
    // for the new selection, finds nothing left to change.
    makeCurrent(clamped);
    adapter.setSelection({start, end});
}

// Scans the editor's text directly instead of relying on the stored state. Whole tokens go, labels
// included: "a‹1›b‹2:x›c" becomes "abc".
void TemplateSessionManager::removePlaceholders(Adapter& adapter)
{
    const QString text = adapter.text();
    const QList<TemplateHole> holes = scanTemplateHoles(text);
    if (holes.isEmpty())
        return;
    // Removing from the back keeps the offsets of the remaining tokens valid; in "a‹1›b‹2:x›c",
    // cutting 5 to 10 first leaves the other token at 1 to 4.
    QList<TemplateHole> descending = holes;
    std::sort(descending.begin(), descending.end(),
              [](const TemplateHole& a, const TemplateHole& b) { return a.start > b.start; });
    QString newText = text;
    for (const TemplateHole& hole : descending) {
        const int start = clampOffset(hole.start, 0, int(newText.size()));
        const int end = clampOffset(hole.end, start, int(newText.size()));
        if (start < end)
            newText.remove(start, end - start);
    }
    // The caret keeps its offset; it is not shifted back for the tokens removed before it.
    const int caret = std::min(std::max(adapter.selection().start(), 0), int(newText.size()));
    adapter.runRevocableOp([&] {
        // Text record and state are set ahead of the write, as in applyHoleTemplate, so a refresh
        // during the change has nothing to do.
        m_lastScannedText = newText;
        m_state.set(TemplateSessionState::empty());
        adapter.setValue(
            {newText, engine::TextSelection::collapsed(caret), engine::TextRange::empty()});
    });
}

bool TemplateSessionManager::canNextAtCursor(const engine::TextSelection& selection) const
{
    const QList<TemplateHole>& holes = state().holes;
    if (holes.isEmpty())
        return false;
    // With a single placeholder a move can only select that one, so it is offered unless it is
    // selected already.
    if (holes.size() == 1)
        return !selectionCoversHole(selection, holes.first());
    return true;
}

// A caret or a partial selection leaves the current placeholder as it is.
void TemplateSessionManager::updateCurrentIndexFromSelection(const engine::TextSelection& selection)
{
    const QList<TemplateHole>& holes = state().holes;
    if (holes.isEmpty() || !isValidSelection(selection) || selection.isCollapsed())
        return;
    for (int i = 0; i < holes.size(); ++i) {
        if (selectionCoversHole(selection, holes[i])) {
            // The loop has to end after this call: `holes` refers into the state that makeCurrent
            // may have replaced.
            makeCurrent(i);
            return;
        }
    }
}

void TemplateSessionManager::makeCurrent(int index)
{
    const TemplateSessionState& current = state();
    // Already current: no news for the listeners.
    if (index >= 0 && index < current.holes.size() && index == current.currentIndex &&
        current.currentHoleId == current.holes[index].id)
        return;
    // The new state copies the list before the old state is released, so passing a reference into
    // the old one works.
    m_state.set(stateForIndex(current.holes, index));
}

// Builds a state without publishing it. An index outside the list gives -1 and carries over the
// number from the state still in force, so the call has to come before that state is replaced.
TemplateSessionStatePtr TemplateSessionManager::stateForIndex(const QList<TemplateHole>& holes,
                                                              int index) const
{
    auto next = std::make_shared<TemplateSessionState>();
    next->holes = holes;
    if (index >= 0 && index < holes.size()) {
        next->currentIndex = index;
        next->currentHoleId = holes[index].id;
    } else {
        next->currentHoleId = state().currentHoleId;
    }
    return next;
}

void TemplateSessionManager::reset()
{
    // With the record cleared, the next note is scanned even if its text equals the previous one;
    // an empty note is skipped, which agrees with the empty state.
    m_lastScannedText.clear();
    m_state.set(TemplateSessionState::empty());
}

// Does no more than reset, so the object stays usable afterwards.
void TemplateSessionManager::dispose()
{
    reset();
}

} // namespace mirt::editor_tools
