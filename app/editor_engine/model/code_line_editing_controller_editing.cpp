// Typing, replacing, deleting and the clipboard.
#include "editor_engine/model/code_clipboard.h"
#include "editor_engine/model/code_line_editing_cache.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/model/code_line_extension.h"
#include "editor_engine/model/code_lines_edit.h"
#include "editor_engine/model/code_word_boundary.h"
#include "editor_engine/model/grapheme_text.h"

namespace mirt::engine {

namespace {

// Backspace takes both characters when this holds for the pair around the caret. A bracket needs
// its own closer, while a quote pairs only with the same quote character. Order counts: a closer
// followed by its opener, as in )(, is no pair.
bool isDeletablePair(QChar before, QChar after)
{
    switch (before.unicode()) {
    case u'{':
        return after == u'}';
    case u'[':
        return after == u']';
    case u'(':
        return after == u')';
    case u'\'':
    case u'`':
    case u'"':
        return after == before;
    default:
        return false;
    }
}

// Counts only the plain space character, so a tab ends the run: a tab followed by two spaces gives
// 0.
int leadingSpaces(QStringView text)
{
    int count = 0;
    while (count < text.size() && text[count] == u' ')
        ++count;
    return count;
}

// An empty text passes too, because 0 equals its size; a caller that needs at least one space has
// to test for emptiness itself, as deleteBackwardBody does.
bool isAllSpaces(QStringView text)
{
    return leadingSpaces(text) == text.size();
}

// Removes from a multi-line answer of the input method the part of the line it was shown
// around its selection, so that this text is not inserted twice.
QString stripSeenContext(const QString& text, const QString& before, const QString& after)
{
    const bool startsWithBefore = before.isEmpty() || text.startsWith(before);
    // An answer that does not begin with the expected context is inserted whole rather than cut at
    // a guessed place; the last return does the same for an end that does not match.
    if (!startsWithBefore)
        return text;
    if (after.isEmpty())
        return text.mid(before.size());
    // The size test keeps the two contexts from overlapping: with "a" before, "a" after and the
    // answer "a", both matches succeed on the same character and the length would come out as -1.
    // With "foo(" before and ")" after, an 8-character answer keeps the 8 - 4 - 1 = 3 characters
    // in the middle.
    if (text.size() >= before.size() + after.size() && text.endsWith(after))
        return text.mid(before.size(), text.size() - before.size() - after.size());
    return text;
}

} // namespace

// Applies the input method's answer, which covers one line only: the one holding the selection's
// base. When the selection spans several lines, the part of the document the answer does not cover
// is added here from the line at the other end.
void CodeLineEditingControllerImpl::edit(const TextEditingValue& value)
{
    if (m_options.onEdit)
        m_options.onEdit();
    const CodeLineSelection selection = m_value.selection;
    const CodeLines& lines = m_value.codeLines;
    const CodeLinePosition start = selection.start();
    const CodeLinePosition end = selection.end();

    if (CodeLineExtension::isMultiline(value.text)) {
        // The input method sent back the line it saw with a multi-line text in place of its
        // selection: only that text replaces the document's selection.
        const CodeLine& base = lines[selection.baseIndex];
        QString before;
        QString after;
        // On one line the context lies on both sides of the selection. A selection that runs on to
        // later lines covers the base line's tail, so only the text before it was context; one
        // that runs up to earlier lines covers the base line's start, so only the text after it
        // was.
        if (selection.isSameLine()) {
            before = base.substring(0, start.offset);
            after = base.substring(end.offset);
        } else if (selection.baseIndex < selection.extentIndex) {
            before = base.substring(0, selection.baseOffset);
        } else {
            after = base.substring(selection.baseOffset);
        }
        replaceSelectionBody(stripSeenContext(value.text, before, after));
        return;
    }

    CodeLines newLines;
    CodeLineSelection newSelection;
    TextRange composing = value.composing;
    if (selection.isSameLine()) {
        const CodeLine& line = lines[selection.baseIndex];
        // When only the caret or the composing range moved, the current lines are reused and no
        // line is replaced.
        newLines =
            value.text == line.text()
                ? lines
                : CodeLinesEdit::replaceLine(lines, selection.baseIndex, line.withText(value.text));
        newSelection = CodeLineSelection::fromTextSelection(selection.baseIndex, value.selection);
    } else if (selection.baseIndex < selection.extentIndex) {
        // The selection runs forward, so the answer starts at column 0 of the first line and its
        // offsets need no shift. With lines "abc" and "def" selected from column 1 to column 2 and
        // x typed, the answer is "ax", the end line adds "f", and "axf" replaces both lines.
        const CodeLine& endLine = lines[end.index];
        const CodeLine joined = endLine.withText(value.text + endLine.substring(end.offset));
        newLines = CodeLinesEdit::replaceRange(lines, start.index, end.index, {joined});
        newSelection = CodeLineSelection::fromTextSelection(start.index, value.selection);
    } else {
        // The selection runs backward, so the answer is the last line's remainder and lacks the
        // first line's head. For the same two lines it is "xf"; the head "a" is put in front, and
        // an answer caret at column 1 becomes column 2.
        const CodeLine& endLine = lines[end.index];
        const QString head = lines[start.index].substring(0, start.offset);
        const CodeLine joined = endLine.withText(head + value.text);
        newLines = CodeLinesEdit::replaceRange(lines, start.index, end.index, {joined});
        newSelection = CodeLineSelection::fromPosition(
            {start.index, int(head.size()) + value.selection.baseOffset, TextAffinity::downstream});
        // The composing range counts from the start of the answer as well, so it moves by the same
        // head length; an invalid range stays as it came.
        if (composing.isValid())
            composing = {composing.start + int(head.size()), composing.end + int(head.size())};
    }

    // Typing that stays on one line does not ask for a new undo record here; moving to another
    // line does, and so does the first edit, since the stored index starts at -1. The mark has to
    // be set before setValue, because the cache records as a listener during that call.
    if (selection.extentIndex != m_preEditLineIndex) {
        m_preEditLineIndex = selection.extentIndex;
        m_cache->markNewRecord(true);
    }
    setValue(CodeLineEditingValue{std::move(newLines), newSelection, composing});
    m_cache->markNewRecord(false);
    makeCursorVisible();
}

void CodeLineEditingControllerImpl::replaceSelection(const QString& text)
{
    runRevocableOp([&] { replaceSelectionBody(text); });
}

// Returns false when there is neither text to insert nor a selection to remove; an empty text with
// a selection deletes the selection. The composing range is dropped, whereas commit carries it
// over.
bool CodeLineEditingControllerImpl::replaceSelectionBody(const QString& text)
{
    if (m_options.onEdit)
        m_options.onEdit();
    const CodeLineSelection selection = m_value.selection;
    if (text.isEmpty() && selection.isCollapsed())
        return false;
    const CodeLines& lines = m_value.codeLines;
    const CodeLinePosition start = selection.start();
    const CodeLinePosition end = selection.end();
    const QString before = lines[start.index].substring(0, start.offset);
    const CodeLine& endLine = lines[end.index];
    const QString after = endLine.substring(end.offset);
    const QStringList parts = CodeLineExtension::textLines(text);

    std::vector<CodeLine> replacement;
    CodeLinePosition caret{start.index, 0, selection.extentAffinity};
    // Without a line break the result is a single line built from the end line by withText, and
    // the caret lands right after the inserted text.
    if (parts.size() == 1) {
        replacement.push_back(endLine.withText(before + parts.front() + after));
        caret.offset = int(before.size() + parts.front().size());
    } else {
        replacement.reserve(std::size_t(parts.size()));
        replacement.emplace_back(before + parts.front());
        for (qsizetype i = 1; i + 1 < parts.size(); ++i)
            replacement.emplace_back(parts[i]);
        replacement.push_back(endLine.withText(parts.back() + after));
        caret.index = start.index + int(parts.size()) - 1;
        caret.offset = int(parts.back().size());
    }
    setValue(CodeLineEditingValue{
        CodeLinesEdit::replaceRange(lines, start.index, end.index, replacement),
        CodeLineSelection::fromPosition(caret), TextRange::empty()});
    makeCursorVisible();
    return true;
}

void CodeLineEditingControllerImpl::deleteSelection()
{
    runRevocableOp([&] { deleteSelectionBody(); });
}

// Joins what is left of the first and last selected lines and puts the caret at the seam. Returns
// false without changing the value when nothing is selected.
bool CodeLineEditingControllerImpl::deleteSelectionBody()
{
    if (m_options.onEdit)
        m_options.onEdit();
    const CodeLineSelection selection = m_value.selection;
    if (selection.isCollapsed())
        return false;
    const CodeLines& lines = m_value.codeLines;
    const CodeLinePosition start = selection.start();
    const CodeLinePosition end = selection.end();
    const QString before = lines[start.index].substring(0, start.offset);
    const CodeLine& endLine = lines[end.index];
    const CodeLine joined = endLine.withText(before + endLine.substring(end.offset));
    commit(CodeLinesEdit::replaceRange(lines, start.index, end.index, {joined}),
           CodeLineSelection::fromPosition({start.index, int(before.size()), start.affinity}));
    makeCursorVisible();
    return true;
}

void CodeLineEditingControllerImpl::deleteBackward()
{
    runRevocableOp([&] { deleteBackwardBody(); });
}

// Tries the cases in a fixed order: the selection, the host's range, a character pair or
// indentation before the caret, and last the join with the previous line. It opens no undo step
// itself, so callers run it inside runRevocableOp.
void CodeLineEditingControllerImpl::deleteBackwardBody()
{
    const CodeLineSelection selection = m_value.selection;
    if (!selection.isCollapsed()) {
        deleteSelectionBody();
        return;
    }
    const CodeLinePosition caret = selection.extent();
    if (caret.index == 0 && caret.offset == 0)
        return;
    const CodeLines& lines = m_value.codeLines;
    const CodeLine& line = lines[caret.index];
    const QString& text = line.text();

    CodeLines newLines;
    CodeLinePosition newCaret{caret.index, 0, TextAffinity::downstream};
    std::optional<DeleteBackwardRange> hostRange;
    // The host is asked about the column of the character before the caret and overrides the
    // built-in rules below. At column 0 of a later line it receives -1, and a range returned there
    // replaces the line join.
    if (m_options.onDeleteBackward)
        hostRange = m_options.onDeleteBackward(caret.index, caret.offset - 1);
    if (hostRange) {
        const int length = int(text.size());
        // The range is half-open and is forced into the line. With 5 characters, 3 to 9 removes
        // columns 3 and 4; a reversed 4 to 2 becomes 4 to 4, which removes nothing and leaves the
        // caret at 4.
        const int from = std::clamp(hostRange->startColumn, 0, length);
        const int to = std::clamp(hostRange->endColumn, from, length);
        newLines = CodeLinesEdit::replaceLine(lines, caret.index,
                                              line.withText(text.left(from) + text.mid(to)));
        newCaret.offset = from;
    } else if (caret.offset > 0) {
        // The caret's offset may lie beyond the text, so it is limited before it is used as an
        // index.
        const int column = std::min(caret.offset, int(text.size()));
        // Both bounds are needed because the test reads the character on each side. In "f()" with
        // the caret at column 2, both brackets go and the caret moves to column 1.
        if (column > 0 && column < text.size() && isDeletablePair(text[column - 1], text[column])) {
            newLines = CodeLinesEdit::replaceLine(
                lines, caret.index, line.withText(text.left(column - 1) + text.mid(column + 1)));
            newCaret.offset = column - 1;
        } else {
            QString head = text.left(column);
            // Inside pure indentation, an even number of spaces loses two and an odd number loses
            // one, so 4 becomes 2 and 3 also becomes 2. Any other text loses everything after the
            // previous boundary, which may be more than one QChar.
            if (!head.isEmpty() && isAllSpaces(head) && head.size() % 2 == 0)
                head.remove(0, 2);
            else if (!head.isEmpty())
                head.truncate(GraphemeText::previousBoundary(head, int(head.size())));
            newLines = CodeLinesEdit::replaceLine(lines, caret.index,
                                                  line.withText(head + text.mid(column)));
            newCaret.offset = int(head.size());
        }
    } else {
        // Column 0 of a later line: join it to the previous line.
        const CodeLine& previous = lines[caret.index - 1];
        // Without folded lines in between, the two texts simply meet. The result is built from the
        // caret's line, not the previous one, so what withText carries over is the caret line's.
        if (!previous.hasChunks()) {
            newLines = CodeLinesEdit::replaceRange(lines, caret.index - 1, caret.index,
                                                   {line.withText(previous.text() + text)});
            newCaret = {caret.index - 1, int(previous.text().size()), TextAffinity::downstream};
        } else {
            // The previous line unfolds; its last folded line joins the caret's line and keeps
            // its own folded lines ahead of the caret line's.
            const std::vector<CodeLine>& folded = previous.chunks();
            const CodeLine& lastFolded = folded.back();
            std::vector<CodeLine> replacement;
            replacement.reserve(folded.size() + 1);
            replacement.push_back(previous.withChunks({}));
            replacement.insert(replacement.end(), folded.begin(), folded.end() - 1);
            std::vector<CodeLine> joinedChunks = lastFolded.chunks();
            joinedChunks.insert(joinedChunks.end(), line.chunks().begin(), line.chunks().end());
            replacement.emplace_back(lastFolded.text() + text, std::move(joinedChunks));
            newLines =
                CodeLinesEdit::replaceRange(lines, caret.index - 1, caret.index, replacement);
            newCaret = {caret.index + int(folded.size()) - 1, int(lastFolded.text().size()),
                        TextAffinity::downstream};
        }
    }
    commit(std::move(newLines), CodeLineSelection::fromPosition(newCaret));
    makeCursorVisible();
}

void CodeLineEditingControllerImpl::deleteForward()
{
    runRevocableOp([&] { deleteForwardBody(); });
}

// Mirrors deleteBackwardBody for the text after the caret; with no selection the caret stays where
// it is, apart from being pulled back to the line's end if it lay beyond it.
void CodeLineEditingControllerImpl::deleteForwardBody()
{
    const CodeLineSelection selection = m_value.selection;
    if (!selection.isCollapsed()) {
        deleteSelectionBody();
        return;
    }
    const CodeLines& lines = m_value.codeLines;
    const CodeLinePosition caret = selection.extent();
    const CodeLine& line = lines[caret.index];
    const QString& text = line.text();
    const bool atLineEnd = caret.offset >= text.size();
    if (atLineEnd && caret.index == lines.length() - 1)
        return;

    CodeLines newLines;
    CodeLinePosition newCaret{caret.index, caret.offset, TextAffinity::downstream};
    if (atLineEnd) {
        newCaret.offset = int(text.size());
        // The text that follows the end of a folding line is its first folded line, not the next
        // entry of the document. A line "{" that folds a and b becomes "{a" and b, so one entry
        // turns into two and the fold is gone.
        if (line.hasChunks()) {
            const std::vector<CodeLine>& folded = line.chunks();
            std::vector<CodeLine> replacement;
            replacement.reserve(folded.size());
            replacement.push_back(folded.front().withText(text + folded.front().text()));
            replacement.insert(replacement.end(), folded.begin() + 1, folded.end());
            newLines = CodeLinesEdit::replaceRange(lines, caret.index, caret.index, replacement);
        } else {
            // The next line exists, because the end of the last line has already returned. The
            // join is built from it so that withText works on its data, not the caret line's.
            const CodeLine& next = lines[caret.index + 1];
            newLines = CodeLinesEdit::replaceRange(lines, caret.index, caret.index + 1,
                                                   {next.withText(text + next.text())});
        }
    } else {
        const QStringView tail = QStringView(text).mid(caret.offset);
        const int spaces = leadingSpaces(tail);
        // Looks only at the run of spaces right after the caret, wherever it is in the line: 4
        // spaces lose two, 3 lose one. The boundary is counted from the start of the tail, so it
        // is directly the number of characters to remove.
        const int removed =
            spaces >= 1 && spaces % 2 == 0 ? 2 : GraphemeText::nextBoundary(tail, 0);
        newLines = CodeLinesEdit::replaceLine(
            lines, caret.index,
            line.withText(text.left(caret.offset) + text.mid(caret.offset + removed)));
    }
    commit(std::move(newLines), CodeLineSelection::fromPosition(newCaret));
    makeCursorVisible();
}

void CodeLineEditingControllerImpl::deleteWordBackward()
{
    runRevocableOp([&] {
        const CodeLineSelection selection = m_value.selection;
        // A selection or a caret at column 0 has no word to remove on this line. The body is
        // called instead of deleteBackward, which would open a second undo step inside this one.
        if (!selection.isCollapsed() || selection.extentOffset <= 0) {
            deleteBackwardBody();
            return;
        }
        const CodeLine& line = m_value.codeLines[selection.extentIndex];
        const QString& text = line.text();
        const int column = std::min(selection.extentOffset, int(text.size()));
        const int boundary = CodeWordBoundary::backward(text, column);
        commit(CodeLinesEdit::replaceLine(m_value.codeLines, selection.extentIndex,
                                          line.withText(text.left(boundary) + text.mid(column))),
               CodeLineSelection::fromPosition(
                   {selection.extentIndex, boundary, TextAffinity::downstream}));
        makeCursorVisible();
    });
}

void CodeLineEditingControllerImpl::deleteWordForward()
{
    runRevocableOp([&] {
        const CodeLineSelection selection = m_value.selection;
        const CodeLine& line = m_value.codeLines[selection.extentIndex];
        const QString& text = line.text();
        if (!selection.isCollapsed() || selection.extentOffset >= text.size()) {
            deleteForwardBody();
            return;
        }
        // The caret lies before the end of the text here. Only text behind it goes, so the old
        // selection remains valid and is passed on unchanged.
        const int boundary = CodeWordBoundary::forward(text, selection.extentOffset);
        commit(CodeLinesEdit::replaceLine(
                   m_value.codeLines, selection.extentIndex,
                   line.withText(text.left(selection.extentOffset) + text.mid(boundary))),
               selection);
        makeCursorVisible();
    });
}

void CodeLineEditingControllerImpl::deleteLineBackward()
{
    runRevocableOp([&] {
        const CodeLineSelection selection = m_value.selection;
        // At column 0 there is nothing left to clear, so the command acts as a plain backspace and
        // can join lines. Otherwise "abcdef" with the caret at column 2 becomes "cdef" with the
        // caret at 0.
        if (!selection.isCollapsed() || selection.extentOffset <= 0) {
            deleteBackwardBody();
            return;
        }
        const CodeLine& line = m_value.codeLines[selection.extentIndex];
        commit(
            CodeLinesEdit::replaceLine(m_value.codeLines, selection.extentIndex,
                                       line.withText(line.text().mid(selection.extentOffset))),
            CodeLineSelection::fromPosition({selection.extentIndex, 0, TextAffinity::downstream}));
        makeCursorVisible();
    });
}

void CodeLineEditingControllerImpl::deleteLineForward()
{
    runRevocableOp([&] {
        const CodeLineSelection selection = m_value.selection;
        const CodeLine& line = m_value.codeLines[selection.extentIndex];
        // At the line's end this acts as a plain forward delete, so repeating the command first
        // empties the rest of the line and then pulls up what follows.
        if (!selection.isCollapsed() || selection.extentOffset >= line.text().size()) {
            deleteForwardBody();
            return;
        }
        commit(CodeLinesEdit::replaceLine(m_value.codeLines, selection.extentIndex,
                                          line.withText(line.text().left(selection.extentOffset))),
               selection);
        makeCursorVisible();
    });
}

void CodeLineEditingControllerImpl::deleteSelectionLines()
{
    runRevocableOp([&] {
        const CodeLines& lines = m_value.codeLines;
        // A document that is already one empty line with nothing folded has nothing to delete, and
        // returning here avoids a pointless change.
        if (lines.length() == 1 && lines[0].text().isEmpty() && !lines[0].hasChunks())
            return;
        const CodeLineSelection selection = m_value.selection;
        const int startIndex = selection.start().index;
        const int endIndex = selection.end().index;
        // Keeps the lines before the first selected one and after the last one; a line touched by
        // the selection goes entirely, whatever its columns.
        CodeLines newLines = lines.sublines(0, startIndex);
        if (endIndex + 1 < lines.length())
            newLines.addFrom(lines, endIndex + 1);
        // The document must keep at least one line, since the caret and the lookups by selection
        // index need one to point at.
        if (newLines.isEmpty())
            newLines.add(CodeLine());
        const int caretLine = std::min(startIndex, newLines.length() - 1);
        const int caretColumn =
            std::min(int(newLines[caretLine].text().size()), selection.extentOffset);
        commit(std::move(newLines),
               CodeLineSelection::fromPosition({caretLine, caretColumn, TextAffinity::downstream}));
        makeCursorVisible();
    });
}

void CodeLineEditingControllerImpl::copy()
{
    // With nothing selected the caret's line is copied with a line break at its end, so the
    // clipboard text ends as a whole line does.
    const CodeLineSelection& selection = m_value.selection;
    const QString text = selection.isCollapsed() ? extentLine().text() + u'\n' : selectedText();
    m_clipboard->writeText(text);
}

void CodeLineEditingControllerImpl::cut()
{
    // The copy has to come first, because both deletions replace the selection it reads. Each
    // deletion opens its own undo step, so none is opened here.
    const bool collapsed = m_value.selection.isCollapsed();
    copy();
    if (collapsed)
        deleteSelectionLines();
    else
        deleteSelection();
}

void CodeLineEditingControllerImpl::paste()
{
    // The read may finish later, so the callback holds only a weak reference. The text then
    // replaces whatever is selected at that moment, not what was selected when the paste was
    // requested.
    std::weak_ptr<bool> alive = m_alive;
    m_clipboard->readText([this, alive](std::optional<QString> text) {
        // The lock fails once the controller is destroyed, and the flag is false once it is
        // disposed but still exists; both are checked before any member is used. An empty text is
        // dropped because replaceSelection would treat it as a deletion of the selection.
        const auto guard = alive.lock();
        if (!guard || !*guard || !text || text->isEmpty())
            return;
        replaceSelection(*text);
    });
}

} // namespace mirt::engine
