// Caret moves, selection extension and selecting whole lines.
#include "editor_engine/model/code_editor_key.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/model/code_word_boundary.h"
#include "editor_engine/model/grapheme_text.h"

namespace mirt::engine {

namespace {

// Affinity given to positions that leave a line unchanged or step to the left; single steps to the
// right use kUpstream instead.
constexpr TextAffinity kDownstream = TextAffinity::downstream;
constexpr TextAffinity kUpstream = TextAffinity::upstream;

// Length in UTF-16 code units, the unit of the column offsets in these moves, so a character
// outside the BMP counts as two.
int lineLength(const CodeLines& lines, int index)
{
    return int(lines[index].text().size());
}

// One character left, or the end of the previous line from column 0.
CodeLinePosition characterLeft(const CodeLines& lines, const CodeLinePosition& from)
{
    if (from.offset <= 0)
        return {from.index - 1, lineLength(lines, from.index - 1), kDownstream};
    // The step goes to a boundary found by GraphemeText, so it can cover several code units;
    // subtracting 1 could land inside a surrogate pair.
    return {from.index, GraphemeText::previousBoundary(lines[from.index].text(), from.offset),
            kDownstream};
}

// One character right, or column 0 of the next line from the line end.
CodeLinePosition characterRight(const CodeLines& lines, const CodeLinePosition& from,
                                TextAffinity affinity)
{
    // Needs a following line, so callers test isDocumentEnd before they call. An offset past the
    // line's length is treated as the line end.
    if (from.offset >= lineLength(lines, from.index))
        return {from.index + 1, 0, affinity};
    return {from.index, GraphemeText::nextBoundary(lines[from.index].text(), from.offset),
            affinity};
}

bool isDocumentStart(const CodeLinePosition& position)
{
    return position.index == 0 && position.offset == 0;
}

bool isDocumentEnd(const CodeLines& lines, const CodeLinePosition& position)
{
    // The offset is compared with >=, in step with characterRight, so an offset beyond the last
    // line's text cannot lead to a line that does not exist.
    return position.index == lines.length() - 1 &&
           position.offset >= lineLength(lines, position.index);
}

// The previous or next line at the same column clamped to its length, or the document's start
// or end from its first or last line.
CodeLinePosition lineAbove(const CodeLines& lines, const CodeLinePosition& from)
{
    if (from.index == 0)
        return {0, 0, kDownstream};
    return {from.index - 1, std::min(from.offset, lineLength(lines, from.index - 1)), kDownstream};
}

CodeLinePosition lineBelow(const CodeLines& lines, const CodeLinePosition& from)
{
    const int last = lines.length() - 1;
    // On the last line the move goes to that line's end, so pressing down there still changes the
    // column.
    if (from.index >= last)
        return {last, lineLength(lines, last), kDownstream};
    return {from.index + 1, std::min(from.offset, lineLength(lines, from.index + 1)), kDownstream};
}

} // namespace

void CodeLineEditingControllerImpl::moveCursor(AxisDirection direction)
{
    // A copy, so the branches work from the selection as it was before any commit.
    const CodeLineSelection selection = m_value.selection;
    const CodeLines& lines = m_value.codeLines;
    switch (direction) {
    case AxisDirection::left:
        // A selected range collapses to its left edge without a further step: with (1, 2) to (1,
        // 6) selected, the caret lands on (1, 2), not (1, 1).
        if (!selection.isCollapsed()) {
            commitSelection(CodeLineSelection::fromPosition(selection.start()));
        } else if (isDocumentStart(selection.extent())) {
            // Nothing to move over; only bring the caret into view.
        } else if (selection.baseAffinity != selection.extentAffinity) {
            // A caret whose two affinities differ keeps its index and offset for this press and
            // only gets upstream on both sides. The next press finds them equal and steps to the
            // left.
            commitSelection(selection.copyWith(std::nullopt, std::nullopt, kUpstream, std::nullopt,
                                               std::nullopt, kUpstream));
        } else {
            // The document start has been excluded above, as characterLeft requires.
            commitSelection(
                CodeLineSelection::fromPosition(characterLeft(lines, selection.extent())));
        }
        break;
    case AxisDirection::right:
        if (!selection.isCollapsed()) {
            commitSelection(CodeLineSelection::fromPosition(selection.end()));
        } else if (isDocumentEnd(lines, selection.extent())) {
        } else if (selection.baseAffinity == selection.extentAffinity) {
            // Both affinities are equal here, so the caret really steps; the document end was
            // excluded in the branch before, as characterRight requires.
            commitSelection(CodeLineSelection::fromPosition(
                characterRight(lines, selection.extent(), kUpstream)));
        } else {
            // Mirror of the left case: differing affinities are both set to downstream and the
            // column stays.
            commitSelection(selection.copyWith(std::nullopt, std::nullopt, kDownstream,
                                               std::nullopt, std::nullopt, kDownstream));
        }
        break;
    case AxisDirection::up: {
        // Moving up starts from the selection's start and moving down from its end, so a selected
        // range is left by its near edge instead of first collapsing onto it.
        const CodeLinePosition start = selection.start();
        std::optional<CodeLinePosition> target;
        // A bound field is asked first. Without one, target stays empty and the move falls back to
        // whole document lines.
        if (CodeFieldHandle* field = boundField())
            target = field->getUpPosition(start);
        commitSelection(
            CodeLineSelection::fromPosition(target ? *target : lineAbove(lines, start)));
        break;
    }
    case AxisDirection::down: {
        const CodeLinePosition end = selection.end();
        std::optional<CodeLinePosition> target;
        if (CodeFieldHandle* field = boundField())
            target = field->getDownPosition(end);
        commitSelection(CodeLineSelection::fromPosition(target ? *target : lineBelow(lines, end)));
        break;
    }
    }
    // Reached from all four directions, even when nothing was committed, so a press at the
    // document's edge still brings the caret back into view.
    makeCursorVisible();
}

// Only the extent moves and the base stays as the anchor. A range is not collapsed first as in
// moveCursor, and differing affinities do not use up a press: base (0, 2) and extent (0, 5) in
// plain letters become extent (0, 4) on left.
void CodeLineEditingControllerImpl::extendSelection(AxisDirection direction)
{
    const CodeLineSelection selection = m_value.selection;
    const CodeLines& lines = m_value.codeLines;
    const CodeLinePosition extent = selection.extent();
    switch (direction) {
    case AxisDirection::left:
        // Without this test characterLeft would read the line before the first one; the right case
        // guards the document end in the same way.
        if (!isDocumentStart(extent))
            commitSelection(selection.withExtent(characterLeft(lines, extent)));
        break;
    case AxisDirection::right:
        if (!isDocumentEnd(lines, extent))
            commitSelection(selection.withExtent(characterRight(lines, extent, kUpstream)));
        break;
    case AxisDirection::up: {
        std::optional<CodeLinePosition> target;
        if (CodeFieldHandle* field = boundField())
            target = field->getUpPosition(extent);
        commitSelection(selection.withExtent(target ? *target : lineAbove(lines, extent)));
        break;
    }
    case AxisDirection::down: {
        std::optional<CodeLinePosition> target;
        if (CodeFieldHandle* field = boundField())
            target = field->getDownPosition(extent);
        commitSelection(selection.withExtent(target ? *target : lineBelow(lines, extent)));
        break;
    }
    }
    makeCursorVisible();
}

// Collapses the selection onto the extent's line. With four leading spaces, column 6 goes to 4,
// the next press to 0 and the one after back to 4.
void CodeLineEditingControllerImpl::moveCursorToLineStart()
{
    const CodeLinePosition extent = m_value.selection.extent();
    const QString& text = m_value.codeLines[extent.index].text();
    int spaces = 0;
    // Only the space character counts, so a tab ends the indentation. On a line of spaces alone
    // the count equals the length and the toggle runs between the line's end and column 0.
    while (spaces < text.size() && text[spaces] == u' ')
        ++spaces;
    // Repeated presses toggle between the first non-space character and the line start.
    const int column = (extent.offset != 0 && extent.offset == spaces) ? 0 : spaces;
    commitSelection(CodeLineSelection::fromPosition({extent.index, column, kDownstream}));
    makeCursorVisible();
}

void CodeLineEditingControllerImpl::moveCursorToLineEnd()
{
    // The extent decides the line, so a selection over several lines collapses to the end of the
    // line its extent is on, whichever way it was made.
    const int index = m_value.selection.extentIndex;
    commitSelection(CodeLineSelection::fromPosition(
        {index, lineLength(m_value.codeLines, index), kDownstream}));
    makeCursorVisible();
}

// The target is the first position of the whole document, not of the visible screen.
void CodeLineEditingControllerImpl::moveCursorToPageStart()
{
    commitSelection(CodeLineSelection::fromPosition({0, 0, kDownstream}));
    makeCursorVisible();
}

void CodeLineEditingControllerImpl::moveCursorToPageEnd()
{
    commitSelection(CodeLineSelection::fromPosition(documentEnd()));
    makeCursorVisible();
}

// Paging by a screen needs the view; the controller has nothing to move by.
void CodeLineEditingControllerImpl::moveCursorToPageUp() {}

void CodeLineEditingControllerImpl::moveCursorToPageDown() {}

// Goes straight to column 0 and has no stop at the first non-space character, unlike
// moveCursorToLineStart.
void CodeLineEditingControllerImpl::extendSelectionToLineStart()
{
    const CodeLineSelection& selection = m_value.selection;
    commitSelection(selection.withExtent({selection.extentIndex, 0, kDownstream}));
    makeCursorVisible();
}

void CodeLineEditingControllerImpl::extendSelectionToLineEnd()
{
    const CodeLineSelection& selection = m_value.selection;
    const int index = selection.extentIndex;
    commitSelection(
        selection.withExtent({index, lineLength(m_value.codeLines, index), kDownstream}));
    makeCursorVisible();
}

void CodeLineEditingControllerImpl::extendSelectionToPageStart()
{
    commitSelection(m_value.selection.withExtent({0, 0, kDownstream}));
    makeCursorVisible();
}

void CodeLineEditingControllerImpl::extendSelectionToPageEnd()
{
    commitSelection(m_value.selection.withExtent(documentEnd()));
    makeCursorVisible();
}

void CodeLineEditingControllerImpl::wordMoveForward(bool extend)
{
    // Reads the selection anew at each call, because one move may place the caret twice. When
    // extending, just the extent's index and offset are replaced; the base and both affinities are
    // kept.
    const auto place = [&](int index, int offset) {
        const CodeLineSelection& selection = m_value.selection;
        if (extend)
            commitSelection(
                selection.copyWith(std::nullopt, std::nullopt, std::nullopt, index, offset));
        else
            commitSelection(CodeLineSelection::fromPosition({index, offset, kDownstream}));
        makeCursorVisible();
    };
    const CodeLines& lines = m_value.codeLines;
    CodeLinePosition caret = m_value.selection.extent();
    // From a line end one press crosses the line break and then goes on to a word boundary in the
    // next line. At the document's end it returns without a commit.
    if (caret.offset >= lineLength(lines, caret.index)) {
        if (caret.index >= lines.length() - 1)
            return;
        caret = {caret.index + 1, 0, kDownstream};
        // Committed before the word search, so that the caret rests at column 0 when the next line
        // is empty and the search is skipped.
        place(caret.index, 0);
    }
    const QString& text = m_value.codeLines[caret.index].text();
    if (text.isEmpty())
        return;
    // The search sees the text of one line only, so crossing to another line is left to the branch
    // above.
    place(caret.index, CodeWordBoundary::forward(text, caret.offset));
}

void CodeLineEditingControllerImpl::wordMoveBackward(bool extend)
{
    const auto place = [&](int index, int offset) {
        const CodeLineSelection& selection = m_value.selection;
        if (extend)
            commitSelection(
                selection.copyWith(std::nullopt, std::nullopt, std::nullopt, index, offset));
        else
            commitSelection(CodeLineSelection::fromPosition({index, offset, kDownstream}));
        makeCursorVisible();
    };
    CodeLinePosition caret = m_value.selection.extent();
    if (caret.offset <= 0) {
        if (caret.index == 0)
            return;
        caret = {caret.index - 1, lineLength(m_value.codeLines, caret.index - 1), kDownstream};
        place(caret.index, caret.offset);
    }
    const QString& text = m_value.codeLines[caret.index].text();
    if (text.isEmpty())
        return;
    place(caret.index, CodeWordBoundary::backward(text, caret.offset));
}

void CodeLineEditingControllerImpl::moveCursorToWordBoundaryForward()
{
    wordMoveForward(false);
}

void CodeLineEditingControllerImpl::moveCursorToWordBoundaryBackward()
{
    wordMoveBackward(false);
}

void CodeLineEditingControllerImpl::extendSelectionToWordBoundaryForward()
{
    wordMoveForward(true);
}

void CodeLineEditingControllerImpl::extendSelectionToWordBoundaryBackward()
{
    wordMoveBackward(true);
}

// The base is the document start and the extent its end. There is no call to makeCursorVisible, so
// selecting everything does not itself ask the view to scroll to the end.
void CodeLineEditingControllerImpl::selectAll()
{
    commitSelection(CodeLineSelection::fromPositions({0, 0, kDownstream}, documentEnd()));
}

void CodeLineEditingControllerImpl::selectLine(int index)
{
    selectLines(index, index);
}

void CodeLineEditingControllerImpl::selectLines(int baseIndex, int extentIndex)
{
    const CodeLines& lines = m_value.codeLines;
    // One index out of range drops the whole request; nothing is clamped.
    if (std::min(baseIndex, extentIndex) < 0 || std::max(baseIndex, extentIndex) >= lines.length())
        return;
    // Starting from the current selection carries its affinities over, since just the indices and
    // offsets are set below.
    CodeLineSelection next = m_value.selection;
    next.baseIndex = baseIndex;
    next.extentIndex = extentIndex;
    if (baseIndex > extentIndex) {
        next.baseOffset = lineLength(lines, baseIndex);
        next.extentOffset = 0;
    } else {
        next.baseOffset = 0;
        next.extentOffset = lineLength(lines, extentIndex);
    }
    commitSelection(next);
    makeCursorVisible();
}

void CodeLineEditingControllerImpl::cancelSelection()
{
    const CodeLineSelection& selection = m_value.selection;
    if (selection.isCollapsed())
        return;
    // The caret stays where the extent was, while a left or right move collapses to the range's
    // start or end.
    commitSelection(CodeLineSelection::fromPosition(selection.extent()));
    makeCursorVisible();
}

} // namespace mirt::engine
