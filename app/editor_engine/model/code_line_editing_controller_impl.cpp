/*
 * Keeps the document, selection and composing range in one value and replaces it as a whole. The
 * methods here that change it build a new value and pass it to setValue, which saves the old one,
 * stores the new one and notifies the listeners. The undo cache is one of them, so runRevocableOp
 * sets its mark before an operation and clears it afterwards. Queries read the current value, and
 * requests to scroll go to the bound field when there is one. Teardown runs through dispose first,
 * then through the base destructor, which calls the destruction listeners.
 */
#include "editor_engine/model/code_line_editing_controller_impl.h"

#include "editor_engine/model/code_editor_key.h"
#include "editor_engine/model/code_line_editing_cache.h"
#include "editor_engine/model/code_line_extension.h"
#include "editor_engine/model/code_lines_edit.h"
#include "editor_engine/model/memory_code_clipboard.h"

namespace mirt::engine {

std::unique_ptr<CodeLineEditingController> CodeLineEditingController::create()
{
    return std::make_unique<CodeLineEditingControllerImpl>();
}

// Runs after the derived part is gone, so a destruction listener must not call the controller's
// virtual operations. The lifetime is reset first, so it has already ended when the listeners are
// called.
CodeLineEditingController::~CodeLineEditingController()
{
    m_lifetime.reset();
    // Taken out first: a listener may add or remove listeners of this controller.
    const std::vector<Listener> listeners = std::move(m_destructionListeners);
    // A listener added while the loop runs lands in this emptied list and is not called.
    m_destructionListeners.clear();
    for (const Listener& listener : listeners)
        (*listener)();
}

void CodeLineEditingController::addDestructionListener(const Listener& listener)
{
    m_destructionListeners.push_back(listener);
}

// Removes every equal entry, so a listener that was added twice is gone after one call.
void CodeLineEditingController::removeDestructionListener(const Listener& listener)
{
    std::erase(m_destructionListeners, listener);
}

// Starts with the selection at zero and no composing range. The in-memory clipboard stands in
// until the host sets another, so copy and paste have one from the start.
CodeLineEditingControllerImpl::CodeLineEditingControllerImpl(CodeLines codeLines,
                                                             CodeLineOptions options)
    : m_value{std::move(codeLines), CodeLineSelection::zero(), TextRange::empty()},
      m_options(std::move(options)), m_clipboard(std::make_shared<MemoryCodeClipboard>())
{
    // Created last so that its listener is the first one and it records the initial value.
    m_cache = std::make_unique<CodeLineEditingCache>(*this);
}

// Inside a destructor the call reaches this class's own dispose, not an override in a class
// derived from it.
CodeLineEditingControllerImpl::~CodeLineEditingControllerImpl()
{
    dispose();
}

// May be called by the host and again by the destructor; the flag is set before the teardown, so a
// repeated call returns at once. The cache listens to the notifier and is shut down before it. The
// cache object itself is kept, so the undo methods still have something to call.
void CodeLineEditingControllerImpl::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    *m_alive = false;
    m_editorKey.reset();
    if (m_cache)
        m_cache->dispose();
    m_notifier.dispose();
}

void CodeLineEditingControllerImpl::setValue(const CodeLineEditingValue& value)
{
    if (m_preValue && &value == &*m_preValue) {
        // The caller hands back the previous value itself: keep a copy before overwriting it.
        const CodeLineEditingValue copy = value;
        setValue(copy);
        return;
    }
    // The previous value is updated even when the new one is equal, so after such a call both are
    // the same and no listener runs. On a real change both are in place before the listeners are
    // notified, which lets them compare the two.
    m_preValue = m_value;
    if (value == m_value)
        return;
    m_value = value;
    m_notifier.notifyListeners();
}

void CodeLineEditingControllerImpl::setSelection(const CodeLineSelection& selection)
{
    setValue(m_value.withSelection(selection));
}

// Carries the composing range over unchanged. The selection is not checked here, so callers must
// pass one that fits the new lines.
void CodeLineEditingControllerImpl::commit(CodeLines codeLines, const CodeLineSelection& selection)
{
    setValue(CodeLineEditingValue{std::move(codeLines), selection, m_value.composing});
}

void CodeLineEditingControllerImpl::commitSelection(const CodeLineSelection& selection)
{
    setValue(m_value.withSelection(selection));
}

// Translates the base and extent separately, so a backward selection stays backward; the offsets
// are not given new values.
CodeLineSelection CodeLineEditingControllerImpl::unfoldLineSelection() const
{
    const CodeLineSelection& selection = m_value.selection;
    return selection.copyWith(index2lineIndex(selection.baseIndex), std::nullopt, std::nullopt,
                              index2lineIndex(selection.extentIndex));
}

// Loads the text as one undo step, with the selection back at zero and no composing range.
void CodeLineEditingControllerImpl::setText(const QString& text)
{
    runRevocableOp([&] {
        setValue(CodeLineEditingValue{CodeLineExtension::codeLines(text), CodeLineSelection::zero(),
                                      TextRange::empty()});
    });
}

// For lines "abc", "de" and "fgh" selected from column 1 of the first to column 2 of the last, the
// result is "bc", "de" and "fg" joined by line breaks, with none at the end. Lines the selection
// runs past are taken with asString, the last one with substring.
QString CodeLineEditingControllerImpl::selectedText() const
{
    const CodeLineSelection& selection = m_value.selection;
    const CodeLines& lines = m_value.codeLines;
    const CodeLinePosition start = selection.start();
    const CodeLinePosition end = selection.end();
    if (selection.isSameLine())
        return lines[start.index].substring(start.offset, end.offset);
    QString out;
    for (int index = start.index; index <= end.index; ++index) {
        const CodeLine& line = lines[index];
        QString piece;
        if (index == start.index)
            piece = line.asString(start.offset);
        else if (index == end.index)
            piece = line.substring(0, end.offset);
        else
            piece = line.asString(0);
        out.append(piece);
        if (index != end.index)
            out.append(u'\n');
    }
    return out;
}

// The reference points into the current value, as it does for the three getters below, so it must
// not be used after the next change. Start and end follow document order, while base and extent
// follow the direction of the selection.
const CodeLine& CodeLineEditingControllerImpl::startLine() const
{
    return m_value.codeLines[m_value.selection.start().index];
}

const CodeLine& CodeLineEditingControllerImpl::endLine() const
{
    return m_value.codeLines[m_value.selection.end().index];
}

const CodeLine& CodeLineEditingControllerImpl::baseLine() const
{
    return m_value.codeLines[m_value.selection.baseIndex];
}

const CodeLine& CodeLineEditingControllerImpl::extentLine() const
{
    return m_value.codeLines[m_value.selection.extentIndex];
}

CodeLineIndex CodeLineEditingControllerImpl::lineIndex2Index(int lineIndex) const
{
    return m_value.codeLines.lineIndex2Index(lineIndex);
}

int CodeLineEditingControllerImpl::index2lineIndex(int index) const
{
    return m_value.codeLines.index2lineIndex(index);
}

// Unfolds one level: the line loses its folded lines and they follow it as entries of their own.
// The selection is moved so that it stays on the same text.
void CodeLineEditingControllerImpl::expandChunk(int index)
{
    const CodeLines& lines = m_value.codeLines;
    const CodeLine& line = lines[index];
    if (!line.hasChunks())
        return;
    std::vector<CodeLine> replacement;
    replacement.reserve(line.chunks().size() + 1);
    replacement.push_back(line.withChunks({}));
    replacement.insert(replacement.end(), line.chunks().begin(), line.chunks().end());
    const int unfolded = int(line.chunks().size());

    CodeLineSelection selection = m_value.selection;
    const int startIndex = selection.start().index;
    const int endIndex = selection.end().index;
    // A fold above the selection shifts both ends: unfolding 3 lines at index 2 turns a selection
    // on 5 to 6 into 8 to 9. A fold on the first line or inside shifts only the later end, so 2 to
    // 5 becomes 2 to 8. A fold on the last line or below changes nothing.
    if (index < endIndex && index < startIndex) {
        selection.baseIndex += unfolded;
        selection.extentIndex += unfolded;
    } else if (index >= startIndex && index < endIndex) {
        if (selection.baseIsStart())
            selection.extentIndex += unfolded;
        else
            selection.baseIndex += unfolded;
    }
    commit(CodeLinesEdit::replaceRange(lines, index, index, replacement), selection);
}

// The mark is a plain on and off switch, not a counter: a nested call would clear it for the rest
// of the outer operation. Operations that build on each other therefore call the Body methods.
void CodeLineEditingControllerImpl::runRevocableOp(const std::function<void()>& operation)
{
    m_cache->markNewRecord(true);
    operation();
    m_cache->markNewRecord(false);
}

// Null when no editor is bound or the key has no field at the moment; the scroll methods below
// then do nothing, so the controller also works without a view.
CodeFieldHandle* CodeLineEditingControllerImpl::boundField() const
{
    return m_editorKey ? m_editorKey->field() : nullptr;
}

void CodeLineEditingControllerImpl::bindEditor(std::shared_ptr<CodeEditorKey> key)
{
    m_editorKey = std::move(key);
}

// Uses the current extent, so it has to be called after the new value is set.
void CodeLineEditingControllerImpl::makeCursorVisible()
{
    if (CodeFieldHandle* field = boundField())
        field->makeCaretVisible(m_value.selection.extent());
}

void CodeLineEditingControllerImpl::makeCursorTop()
{
    if (CodeFieldHandle* field = boundField())
        field->makePositionTop(m_value.selection.extent());
}

void CodeLineEditingControllerImpl::makePositionCenterIfInvisible(const CodeLinePosition& position)
{
    if (CodeFieldHandle* field = boundField())
        field->makePositionCenterIfInvisible(position);
}

// A null clipboard is ignored, because copy and paste use the member without a check.
void CodeLineEditingControllerImpl::setClipboard(std::shared_ptr<CodeClipboard> clipboard)
{
    if (clipboard)
        m_clipboard = std::move(clipboard);
}

// If no composing range is set, the resulting value is equal and setValue notifies nobody.
void CodeLineEditingControllerImpl::clearComposing()
{
    setValue(m_value.copyWith(std::nullopt, std::nullopt, TextRange::empty()));
}

void CodeLineEditingControllerImpl::undo()
{
    m_cache->undo();
}

void CodeLineEditingControllerImpl::redo()
{
    m_cache->redo();
}

bool CodeLineEditingControllerImpl::canUndo() const
{
    return m_cache->canUndo();
}

bool CodeLineEditingControllerImpl::canRedo() const
{
    return m_cache->canRedo();
}

void CodeLineEditingControllerImpl::clearHistory()
{
    m_cache->clearHistory();
}

int CodeLineEditingControllerImpl::undoRecordCount() const
{
    return m_cache->recordCount();
}

qint64 CodeLineEditingControllerImpl::undoHistoryBytes() const
{
    return m_cache->retainedBytes();
}

void CodeLineEditingControllerImpl::setUndoHistoryLimits(int maxRecords, qint64 maxBytes)
{
    m_cache->setLimits(maxRecords, maxBytes);
}

// Drops the existing records, then shuts the cache down but keeps the object for the other undo
// methods. The controller's own dispose later disposes the cache again, so the cache has to accept
// a second call.
void CodeLineEditingControllerImpl::disableUndoHistory()
{
    m_cache->clearHistory();
    m_cache->dispose();
}

CodeLinePosition CodeLineEditingControllerImpl::documentEnd() const
{
    const CodeLines& lines = m_value.codeLines;
    const int last = lines.length() - 1;
    return {last, int(lines[last].text().size()), TextAffinity::downstream};
}

} // namespace mirt::engine
