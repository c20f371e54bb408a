// Line breaks, indentation, line moves and transposition.
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/model/code_lines_edit.h"
#include "editor_engine/model/grapheme_text.h"

namespace mirt::engine {

namespace {

// Counts only U+0020, so a tab ends the indentation. Line breaks, indenting and outdenting all
// measure with this one count, which keeps their columns consistent.
int leadingSpaceCount(QStringView text)
{
    int count = 0;
    while (count < text.size() && text[count] == u' ')
        ++count;
    return count;
}

// The order matters: an opening bracket must stand left of its own closing one, so ")(" and "{]"
// do not match.
bool isBracketPair(QChar open, QChar close)
{
    return (open == u'{' && close == u'}') || (open == u'[' && close == u']') ||
           (open == u'(' && close == u')');
}

// The first character that is not a space left of `column`, or none.
std::optional<QChar> firstNonSpaceLeft(QStringView text, int column)
{
    // Starts at the character just before the column, with a column past the end pulled back to
    // the text's length. A tab is not a space here and is returned as found.
    for (int i = std::min(column, int(text.size())) - 1; i >= 0; --i) {
        if (text[i] != u' ')
            return text[i];
    }
    return std::nullopt;
}

std::optional<QChar> firstNonSpaceRight(QStringView text, int column)
{
    // The character at the column itself counts as being on the right, so the two searches never
    // look at the same character. A column past the end gives no result.
    for (int i = std::max(column, 0); i < text.size(); ++i) {
        if (text[i] != u' ')
            return text[i];
    }
    return std::nullopt;
}

// Indents a text to the next multiple of two leading spaces; returns the spaces added.
int indentText(QString& text)
{
    // The result is 1 or 2 and never 0: no spaces become 2, 3 become 4, and 4 become 6.
    const int added = 2 - leadingSpaceCount(text) % 2;
    text.prepend(QString(added, u' '));
    return added;
}

// Outdents a text to the previous multiple of two leading spaces; returns the spaces removed.
int outdentText(QString& text)
{
    const int spaces = leadingSpaceCount(text);
    if (spaces == 0)
        return 0;
    // Five spaces go to four and four go to two. An even count is at least 2 here, so the removal
    // takes nothing but spaces.
    const int removed = spaces % 2 == 1 ? 1 : 2;
    text.remove(0, removed);
    return removed;
}

// Declared ahead because changeLine and mapChunks call each other to walk nested folds.
std::vector<CodeLine> mapChunks(const std::vector<CodeLine>& chunks, int (*change)(QString&),
                                bool& changed);

// Applies `change` to a line and, when `withChunks`, to every line folded under it.
CodeLine changeLine(const CodeLine& line, int (*change)(QString&), bool withChunks, int& amount,
                    bool& changed)
{
    QString text = line.text();
    // The amount is overwritten and belongs to this line alone, whereas changed is only ever
    // raised, so one flag can gather the result over many lines and all their folds.
    amount = change(text);
    changed = changed || amount != 0;
    CodeLine result = line.withText(text);
    if (withChunks && line.hasChunks())
        result = result.withChunks(mapChunks(line.chunks(), change, changed));
    return result;
}

std::vector<CodeLine> mapChunks(const std::vector<CodeLine>& chunks, int (*change)(QString&),
                                bool& changed)
{
    std::vector<CodeLine> result;
    result.reserve(chunks.size());
    for (const CodeLine& chunk : chunks) {
        // The amounts of folded lines are dropped, since the callers need only those of the
        // visible lines that hold the selection's ends. Each folded line is measured by its own
        // spaces, not by those of the line above it.
        int amount = 0;
        // Passing true here takes the change down through every level of nested chunks.
        result.push_back(changeLine(chunk, change, true, amount, changed));
    }
    return result;
}

} // namespace

// Replaces the selected range by a line break: the text before the start and the text after the
// end become two lines, and a third is put between them when the break falls inside a bracket
// pair.
void CodeLineEditingControllerImpl::applyNewLine()
{
    runRevocableOp([&] {
        const CodeLineSelection selection = m_value.selection;
        // A reference into the current value, so every read of the old lines has to come before
        // the commit at the end.
        const CodeLines& lines = m_value.codeLines;
        const CodeLinePosition start = selection.start();
        const CodeLinePosition end = selection.end();
        const CodeLine& startLine = lines[start.index];
        const CodeLine& endLine = lines[end.index];
        const QString beforeText = startLine.substring(0, start.offset);
        const QString afterText = endLine.substring(end.offset);
        // Measured on the text left of the caret, not on the whole line. With the caret at column
        // 2 of a line with four leading spaces, two spaces are copied and the other two follow in
        // afterText, so the text keeps its indentation of four.
        const QString indentation = beforeText.left(leadingSpaceCount(beforeText));

        CodeLine before(beforeText);
        QString prefix = indentation;
        if (m_options.onNewLine) {
            // The callback sees the text before the caret and may replace it. Its prefix takes the
            // place of the copied indentation, so an answer that wants to keep the indentation
            // must include it.
            const NewLineResult answer = m_options.onNewLine(
                NewLineContext{beforeText, indentation, m_options.indentSize, start.index + 1});
            if (answer.replacementBeforeCursor)
                before = CodeLine(*answer.replacementBeforeCursor);
            prefix = answer.newLinePrefix;
        }
        // Both searches read the original lines, so a replacement made by the callback has no
        // effect on the bracket test. Spaces next to the caret are skipped, and selected text
        // between the two ends is not looked at.
        const auto left = firstNonSpaceLeft(startLine.text(), start.offset);
        const auto right = firstNonSpaceRight(endLine.text(), end.offset);
        const bool insideBrackets = left && right && isBracketPair(*left, *right);

        std::vector<CodeLine> replacement{before};
        int caretColumn = int(prefix.size());
        if (insideBrackets) {
            // With a prefix of two spaces and an indent of two, breaking between the braces of "
            // if {}" gives "  if {", a line of four spaces with the caret at column 4, and "  }".
            const QString middle = prefix + m_options.indent();
            replacement.emplace_back(middle);
            caretColumn = int(middle.size());
        }
        replacement.push_back(endLine.withText(prefix + afterText));
        // The caret's line is start.index + 1 in both cases: the inserted middle line inside
        // brackets, or the line with the remaining text otherwise.
        commit(CodeLinesEdit::replaceRange(lines, start.index, end.index, replacement),
               CodeLineSelection::fromPosition(
                   {start.index + 1, caretColumn, TextAffinity::downstream}));
        makeCursorVisible();
    });
}

void CodeLineEditingControllerImpl::applyIndent()
{
    runRevocableOp([&] {
        const CodeLineSelection selection = m_value.selection;
        const CodeLines& lines = m_value.codeLines;
        const CodeLinePosition start = selection.start();
        const CodeLinePosition end = selection.end();

        if (selection.isSameLine()) {
            const CodeLine& line = lines[start.index];
            const int length = int(line.text().size());
            // An empty line is not a whole-line selection; it takes the insertion path, as a plain
            // caret does.
            const bool wholeLine = length > 0 && start.offset == 0 && end.offset == length;
            if (!wholeLine) {
                const QString before = line.substring(0, start.offset);
                // Fills up to the next even column, counted from the line start: at column 3 one
                // space is inserted, at column 4 two. Text selected within the line is replaced by
                // these spaces.
                const QString spaces(2 - before.size() % 2, u' ');
                const CodeLine changed =
                    line.withText(before + spaces + line.substring(end.offset));
                commit(CodeLinesEdit::replaceLine(lines, start.index, changed),
                       CodeLineSelection::fromPosition({start.index,
                                                        int(before.size() + spaces.size()),
                                                        TextAffinity::downstream}));
            } else {
                bool changed = false;
                int added = 0;
                // Folded lines are left as they are, since only this one line is selected.
                const CodeLine indented = changeLine(line, indentText, false, added, changed);
                const int newLength = int(indented.text().size());
                CodeLineSelection next = selection;
                // The end that stood at 0 stays there and the other follows the new length, so the
                // line remains fully selected in the same direction. A line of length 5 without
                // indentation goes from 0..5 to 0..7.
                next.baseOffset = selection.baseOffset == 0 ? 0 : newLength;
                next.extentOffset = selection.extentOffset == 0 ? 0 : newLength;
                commit(CodeLinesEdit::replaceLine(lines, start.index, indented), next);
            }
            makeCursorVisible();
            return;
        }

        const int lastIndex = end.offset == 0 ? end.index - 1 : end.index;
        std::vector<CodeLine> replacement;
        replacement.reserve(std::size_t(end.index - start.index + 1));
        int baseGrowth = 0;
        int extentGrowth = 0;
        // Needed by changeLine only; indentText always adds a space, so there is no unchanged case
        // to test for as in applyOutdent.
        bool changed = false;
        for (int index = start.index; index <= end.index; ++index) {
            const CodeLine& line = lines[index];
            if (index > lastIndex) {
                // The untouched line is still copied, because the whole range up to end.index is
                // replaced below and would otherwise lose it.
                replacement.push_back(line);
                continue;
            }
            int added = 0;
            // Lines above the selection's last line take their folded lines along; the folds of
            // the last line stay unchanged.
            replacement.push_back(changeLine(line, indentText, index != end.index, added, changed));
            if (index == selection.baseIndex)
                baseGrowth = added;
            if (index == selection.extentIndex)
                extentGrowth = added;
        }
        const auto moved = [&](int lineIndex, int column, int growth) {
            // Measured on the old lines, before the commit. A column within the old indentation
            // stays put and one behind it shifts: for "  ab" with two spaces added, column 2 stays
            // 2 and column 3 becomes 5.
            const bool onlySpacesBefore = leadingSpaceCount(lines[lineIndex].text()) >=
                                          std::min(column, int(lines[lineIndex].text().size()));
            return onlySpacesBefore ? column : column + growth;
        };
        CodeLineSelection next = selection;
        next.baseOffset = moved(selection.baseIndex, selection.baseOffset, baseGrowth);
        next.extentOffset = moved(selection.extentIndex, selection.extentOffset, extentGrowth);
        commit(CodeLinesEdit::replaceRange(lines, start.index, end.index, replacement), next);
        makeCursorVisible();
    });
}

// Works on whole lines, so a plain caret or a partial selection within a line outdents that line
// and no selected text is replaced.
void CodeLineEditingControllerImpl::applyOutdent()
{
    runRevocableOp([&] {
        const CodeLineSelection selection = m_value.selection;
        const CodeLines& lines = m_value.codeLines;
        const CodeLinePosition start = selection.start();
        const CodeLinePosition end = selection.end();

        const int firstIndex = selection.isSameLine() ? selection.extentIndex : start.index;
        // As when indenting, a last line that is reached only at column 0 is left out. It still
        // belongs to rangeEnd, so it is copied into the replacement unchanged.
        const int lastIndex = selection.isSameLine() ? selection.extentIndex
                              : end.offset == 0      ? end.index - 1
                                                     : end.index;
        const int rangeEnd = selection.isSameLine() ? selection.extentIndex : end.index;
        std::vector<CodeLine> replacement;
        int baseRemoved = 0;
        int extentRemoved = 0;
        bool changed = false;
        for (int index = firstIndex; index <= rangeEnd; ++index) {
            const CodeLine& line = lines[index];
            if (index > lastIndex) {
                replacement.push_back(line);
                continue;
            }
            int removed = 0;
            const bool withChunks = !selection.isSameLine() && index != end.index;
            replacement.push_back(changeLine(line, outdentText, withChunks, removed, changed));
            if (index == selection.baseIndex)
                baseRemoved = removed;
            if (index == selection.extentIndex)
                extentRemoved = removed;
        }
        // Nothing is committed when no line had leading spaces. The flag also covers folded lines,
        // so a range in which only those were shortened is still committed.
        if (!changed)
            return;
        // A column inside the removed indentation moves only by what was removed before it.
        const auto moved = [&](int lineIndex, int column, int removed) {
            // With four spaces and two removed, column 6 becomes 4, column 3 becomes 2 and column
            // 1 stays 1.
            const int spaces = leadingSpaceCount(lines[lineIndex].text());
            return std::max(0, column - std::max(0, removed - std::max(0, spaces - column)));
        };
        CodeLineSelection next = selection;
        next.baseOffset = moved(selection.baseIndex, selection.baseOffset, baseRemoved);
        next.extentOffset = moved(selection.extentIndex, selection.extentOffset, extentRemoved);
        commit(CodeLinesEdit::replaceRange(lines, firstIndex, rangeEnd, replacement), next);
        makeCursorVisible();
    });
}

void CodeLineEditingControllerImpl::moveSelectionLinesDown()
{
    runRevocableOp([&] {
        const CodeLineSelection selection = m_value.selection;
        const CodeLines& lines = m_value.codeLines;
        const int startIndex = selection.start().index;
        const int endIndex = selection.end().index;
        // A block that includes the last line has nothing below it to change places with.
        if (endIndex >= lines.length() - 1)
            return;
        std::vector<CodeLine> replacement{lines[endIndex + 1]};
        for (int index = startIndex; index <= endIndex; ++index)
            replacement.push_back(lines[index]);
        CodeLineSelection next = selection;
        // The line texts do not change, so both ends keep their columns and just follow their
        // lines.
        next.baseIndex += 1;
        next.extentIndex += 1;
        commit(CodeLinesEdit::replaceRange(lines, startIndex, endIndex + 1, replacement), next);
        makeCursorVisible();
    });
}

void CodeLineEditingControllerImpl::moveSelectionLinesUp()
{
    runRevocableOp([&] {
        const CodeLineSelection selection = m_value.selection;
        const CodeLines& lines = m_value.codeLines;
        const int startIndex = selection.start().index;
        const int endIndex = selection.end().index;
        if (startIndex == 0)
            return;
        std::vector<CodeLine> replacement;
        for (int index = startIndex; index <= endIndex; ++index)
            replacement.push_back(lines[index]);
        replacement.push_back(lines[startIndex - 1]);
        CodeLineSelection next = selection;
        next.baseIndex -= 1;
        next.extentIndex -= 1;
        commit(CodeLinesEdit::replaceRange(lines, startIndex - 1, endIndex, replacement), next);
        makeCursorVisible();
    });
}

void CodeLineEditingControllerImpl::transposeCharacters()
{
    runRevocableOp([&] {
        const CodeLineSelection selection = m_value.selection;
        // Works for a plain caret only, and at the document start there is no character before it
        // to exchange.
        if (!selection.isCollapsed() || (selection.extentIndex == 0 && selection.extentOffset == 0))
            return;
        const CodeLines& lines = m_value.codeLines;
        const int index = selection.extentIndex;
        const CodeLine& line = lines[index];
        const QString& text = line.text();
        const int length = int(text.size());
        // An offset past the text counts as the line end, which selects the branches below.
        const int column = std::min(selection.extentOffset, length);

        if (column == 0) {
            const CodeLine& previous = lines[index - 1];
            if (length > 0) {
                // The line's first character goes to the end of the previous line.
                const int first = GraphemeText::nextBoundary(text, 0);
                // "ab" above "cd" becomes "abc" above "d". The caret stays at column 0, and the
                // line may end up empty but is not removed.
                commit(CodeLinesEdit::replaceRange(
                           lines, index - 1, index,
                           {previous.withText(previous.text() + text.left(first)),
                            line.withText(text.mid(first))}),
                       selection);
                return;
            }
            const QString& previousText = previous.text();
            // Two empty lines have no character to move.
            if (previousText.isEmpty())
                return;
            const int last = GraphemeText::previousBoundary(previousText, int(previousText.size()));
            const QString moved = previousText.mid(last);
            // The caret's line is empty, so the previous line's last character comes down and the
            // caret goes behind it: "ab" above an empty line becomes "a" above "b" with the caret
            // at column 1.
            commit(CodeLinesEdit::replaceRange(
                       lines, index - 1, index,
                       {previous.withText(previousText.left(last)), line.withText(moved)}),
                   CodeLineSelection::fromPosition(
                       {index, int(moved.size()), TextAffinity::downstream}));
            return;
        }
        if (column == length) {
            const int last = GraphemeText::previousBoundary(text, length);
            if (last == 0) {
                // A line of one character: it moves to the end of the previous line.
                if (index == 0)
                    return;
                const CodeLine& previous = lines[index - 1];
                // The emptied line is kept, so the line count does not change and the caret's line
                // index stays valid.
                commit(CodeLinesEdit::replaceRange(
                           lines, index - 1, index,
                           {previous.withText(previous.text() + text), line.withText(QString())}),
                       CodeLineSelection::fromPosition({index, 0, TextAffinity::downstream}));
                return;
            }
            // At the line end the last two characters change places: "abc" becomes "acb". The
            // length is the same, so the old selection still marks the end.
            const int beforeLast = GraphemeText::previousBoundary(text, last);
            const QString swapped =
                text.left(beforeLast) + text.mid(last) + text.mid(beforeLast, last - beforeLast);
            commit(CodeLinesEdit::replaceLine(lines, index, line.withText(swapped)), selection);
            return;
        }
        const int before = GraphemeText::previousBoundary(text, column);
        const int after = GraphemeText::nextBoundary(text, column);
        // The characters on either side of the caret are exchanged as whole graphemes. In "abcd"
        // at column 2 the bounds are 1 and 3, which gives "acbd" with the caret at 3, behind both
        // of them.
        const QString swapped = text.left(before) + text.mid(column, after - column) +
                                text.mid(before, column - before) + text.mid(after);
        commit(CodeLinesEdit::replaceLine(lines, index, line.withText(swapped)),
               CodeLineSelection::fromPosition(
                   {index, column + (after - column), TextAffinity::downstream}));
    });
}

} // namespace mirt::engine
