/*
 * Searches one document for the pattern in the find field and keeps the outcome in a single
 * optional value. Changes of the document or the pattern lead to updateResult, which keeps the
 * matches or sends a snapshot to the worker; the answer then replaces the result in that value.
 * Matches are stored in flat lines, so they outlive unfolding, and are converted to top-level
 * lines when read. Stepping only moves the index in a copy of the value. Folded lines over the
 * current match are opened before the value is stored, while a flag holds back searches.
 */
#include "editor_engine/model/code_find_controller_impl.h"

#include "editor_engine/model/code_find_search.h"
#include "editor_engine/model/code_line_editing_controller_delegate.h"

namespace mirt::engine {

namespace {

CodeFindValue withResult(const CodeFindValue& value, std::optional<CodeFindResult> result)
{
    return {value.option, value.replaceMode, std::move(result), false};
}

} // namespace

std::unique_ptr<CodeFindController>
CodeFindController::create(CodeLineEditingController& controller)
{
    return std::make_unique<CodeFindControllerImpl>(controller);
}

CodeFindControllerImpl::CodeFindControllerImpl(CodeLineEditingController& controller)
    : m_controller(CodeLineEditingControllerDelegate::targetOf(controller)),
      m_controllerLifetime(m_controller.lifetime()),
      m_controllerListener(makeListener([this] { updateResult(); })),
      m_patternListener(makeListener([this] { onFindPatternChanged(); })), m_tasker(&search)
{
    m_controller.addListener(m_controllerListener);
    m_findInput.addListener(m_patternListener);
    updateResult();
}

CodeFindControllerImpl::~CodeFindControllerImpl()
{
    dispose();
}

void CodeFindControllerImpl::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so that updateResult starts no search from here on and the
    // destructor's call returns at once.
    m_disposed = true;
    m_notifier.dispose();
    if (!m_controllerLifetime.expired())
        m_controller.removeListener(m_controllerListener);
    m_findInput.removeListener(m_patternListener);
    m_findInput.dispose();
    m_replaceInput.dispose();
    m_tasker.close();
}

std::optional<CodeFindResult> CodeFindControllerImpl::search(const Payload& payload)
{
    return CodeFindSearch::run(payload.codeLines, payload.selection, payload.option);
}

void CodeFindControllerImpl::setValue(std::optional<CodeFindValue> value)
{
    if (value == m_value)
        return;
    // Stores and notifies only. A search is not started here, since updateResult itself ends in
    // this method.
    m_value = std::move(value);
    m_notifier.notifyListeners();
}

void CodeFindControllerImpl::focusOnFindInput()
{
    // The whole text is selected first, so that typing replaces the old pattern.
    m_findInput.selectAll();
    m_findInput.requestFocus();
}

void CodeFindControllerImpl::onFindPatternChanged()
{
    // The field also notifies when only its selection moves, as selectAll does; comparing the text
    // filters that out. While find is closed, typing is ignored.
    if (!m_value || m_findInput.text() == m_value->option.pattern)
        return;
    // The copy keeps the old result, whose option now differs from the new one; updateResult
    // recognizes a new pattern by that difference.
    CodeFindValue next = *m_value;
    next.option = CodeFindOption{m_findInput.text(), false, false};
    next.searching = true;
    setValue(std::move(next));
    updateResult();
}

void CodeFindControllerImpl::updateResult()
{
    if (m_shouldNotUpdateResults || m_disposed)
        return;
    if (!m_value || m_value->option.pattern.isEmpty()) {
        if (m_value)
            setValue(withResult(*m_value, std::nullopt));
        return;
    }
    const std::optional<CodeFindResult>& result = m_value->result;
    // A missing result counts as a changed pattern, so after a search without matches even a moved
    // selection searches again.
    const bool patternChanged = !result || !(result->option == m_value->option);
    if (!patternChanged && m_controller.codeLines().equals(result->codeLines)) {
        // Only the selection moved: the current match stays.
        setValue(withResult(*m_value, result));
        return;
    }
    const CodeFindOption option = m_value->option;
    // The selection is passed in flat lines because the search runs over the text with its folded
    // lines included.
    m_tasker.run(Payload{m_controller.codeLines(), m_controller.unfoldLineSelection(), option},
                 [this, option, patternChanged](std::optional<CodeFindResult> answer) {
                     if (!m_value)
                         return;
                     // The pattern changed while the worker was searching: the answer is dropped,
                     // and the result is cleared.
                     if (!(option == m_value->option)) {
                         setValue(withResult(*m_value, std::nullopt));
                         return;
                     }
                     const CodeFindValue next = withResult(*m_value, std::move(answer));
                     // Only a new pattern opens folds; a search repeated after an edit leaves them
                     // alone.
                     if (patternChanged)
                         expandChunkIfNeeded(next);
                     setValue(next);
                 });
}

void CodeFindControllerImpl::nextMatch()
{
    step(1);
}

void CodeFindControllerImpl::previousMatch()
{
    step(-1);
}

void CodeFindControllerImpl::step(int delta)
{
    if (!m_value || !m_value->result)
        return;
    CodeFindValue next = *m_value;
    CodeFindResult& result = *next.result;
    const int count = int(result.matches.size());
    if (count == 0)
        return;
    // The remainder of a negative number is negative in C++, hence the added count. With 5
    // matches, going back from 0 gives (-1 + 5) % 5 = 4, and going on from 4 gives 0.
    result.index = ((result.index + delta) % count + count) % count;
    expandChunkIfNeeded(next);
    // A single match keeps its index, so setValue finds an equal value and notifies nobody; the
    // field is asked directly to show the match.
    if (count == 1) {
        const CodeLineSelection& match = result.currentMatch();
        const auto converted = convertMatchToSelection(match);
        m_controller.makePositionCenterIfInvisible((converted ? *converted : match).start());
    }
    setValue(std::move(next));
}

void CodeFindControllerImpl::expandChunkIfNeeded(const CodeFindValue& value)
{
    // Unfolding changes the document's lines, which updateResult would otherwise answer with a new
    // search in the middle of the step.
    m_shouldNotUpdateResults = true;
    if (value.result && !value.result->matches.isEmpty())
        expandChunkIfSelectionInvisible(value.result->currentMatch());
    m_shouldNotUpdateResults = false;
}

void CodeFindControllerImpl::expandChunkIfSelectionInvisible(const CodeLineSelection& match)
{
    // Unfolding keeps flat line coordinates, so the match stays valid after each step.
    for (;;) {
        const CodeLineIndex start = m_controller.lineIndex2Index(match.start().index);
        if (match.isSameLine()) {
            if (start.chunkIndex < 0)
                return;
            m_controller.expandChunk(start.index);
            continue;
        }
        const CodeLineIndex end = m_controller.lineIndex2Index(match.end().index);
        if (start.chunkIndex >= 0)
            m_controller.expandChunk(start.index);
        else if (end.chunkIndex >= 0)
            m_controller.expandChunk(end.index);
        else
            return;
    }
}

std::optional<CodeLineSelection>
CodeFindControllerImpl::convertMatchToSelection(const CodeLineSelection& match) const
{
    const CodeLineIndex base = m_controller.lineIndex2Index(match.baseIndex);
    if (base.index < 0 || base.chunkIndex >= 0)
        return std::nullopt;
    const CodeLineIndex extent = match.extentIndex == match.baseIndex
                                     ? base
                                     : m_controller.lineIndex2Index(match.extentIndex);
    if (extent.index < 0 || extent.chunkIndex >= 0)
        return std::nullopt;
    CodeLineSelection selection = match;
    selection.baseIndex = base.index;
    selection.extentIndex = extent.index;
    return selection;
}

std::optional<CodeLineSelection> CodeFindControllerImpl::currentMatchSelection() const
{
    if (!m_value || !m_value->result || m_value->result->matches.isEmpty())
        return std::nullopt;
    return convertMatchToSelection(m_value->result->currentMatch());
}

std::optional<QList<CodeLineSelection>> CodeFindControllerImpl::allMatchSelections() const
{
    if (!m_value || !m_value->result)
        return std::nullopt;
    const QList<CodeLineSelection>& matches = m_value->result->matches;
    const CodeLines& lines = m_controller.codeLines();
    QList<CodeLineSelection> selections;
    selections.reserve(matches.size());
    if (lines.lineCount() == lines.length()) {
        // Nothing is folded: flat and top-level lines are the same.
        for (const CodeLineSelection& match : matches) {
            if (match.end().index < lines.length())
                selections.append(match);
        }
        return selections;
    }
    for (const CodeLineSelection& match : matches) {
        if (const auto selection = convertMatchToSelection(match))
            selections.append(*selection);
    }
    return selections;
}

} // namespace mirt::engine
