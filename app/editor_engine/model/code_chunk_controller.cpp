/*
 * Keeps the chunks of one document in step with its text. A change of the lines sends a snapshot
 * of them to the tasker, which runs analyze on it; the answer counts only if the document still
 * equals that snapshot. Applying it stores the chunks first and then unfolds the lines whose
 * folding they no longer explain, because expand shifts the stored chunks as it goes.
 */
#include "editor_engine/model/code_chunk_controller.h"

#include "editor_engine/model/code_line_editing_controller_delegate.h"
#include "editor_engine/model/default_code_chunk_analyzer.h"

#include <QHash>
#include <algorithm>

namespace mirt::engine {

namespace {

bool byIndex(const CodeChunk& a, const CodeChunk& b)
{
    return a.index < b.index;
}

} // namespace

CodeChunkController::CodeChunkController(CodeLineEditingController& controller,
                                         std::shared_ptr<const CodeChunkAnalyzer> analyzer)
    : m_controller(CodeLineEditingControllerDelegate::targetOf(controller)),
      m_controllerLifetime(m_controller.lifetime()),
      m_analyzer(analyzer ? std::move(analyzer) : std::make_shared<DefaultCodeChunkAnalyzer>()),
      m_controllerListener(makeListener([this] { onCodeChanged(); })), m_tasker(&analyze)
{
    m_controller.addListener(m_controllerListener);
    runChunkAnalyzeTask();
}

CodeChunkController::~CodeChunkController()
{
    dispose();
}

void CodeChunkController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // The reference may dangle once the lifetime has expired, so it is used only before that. The
    // listener goes before the tasker closes, so that no later change asks a closed tasker for a
    // run.
    if (!m_controllerLifetime.expired())
        m_controller.removeListener(m_controllerListener);
    m_tasker.close();
    m_notifier.dispose();
}

CodeChunkController::Answer CodeChunkController::analyze(const Payload& payload)
{
    // Reads nothing but the payload, which also shares ownership of the analyzer, so the worker
    // depends on no member of this object.
    Answer answer{payload.analyzer->run(payload.codeLines), {}};
    QHash<int, int> endByStart;
    for (const CodeChunk& chunk : answer.chunks)
        endByStart.insert(chunk.index, chunk.end);
    int index = 0;
    for (const CodeLine& line : payload.codeLines) {
        if (line.hasChunks()) {
            // A validly folded line shows its closing line directly below it.
            const auto found = endByStart.constFind(index);
            if (found == endByStart.constEnd() || found.value() - index > 1)
                answer.invalidCollapsedLines.append(index);
        }
        ++index;
    }
    return answer;
}

void CodeChunkController::setValue(QList<CodeChunk> value)
{
    if (value == m_value)
        return;
    m_value = std::move(value);
    m_notifier.notifyListeners();
}

void CodeChunkController::onCodeChanged()
{
    const CodeLines& lines = m_controller.codeLines();
    if (lines.length() < 3 && m_value.isEmpty()) {
        setValue({});
        return;
    }
    const auto& previous = m_controller.preValue();
    // A change of the selection alone leaves the chunks as they are.
    if (!previous || !lines.equals(previous->codeLines))
        runChunkAnalyzeTask();
}

void CodeChunkController::runChunkAnalyzeTask()
{
    const CodeLines analyzed = m_controller.codeLines();
    m_tasker.run(Payload{m_analyzer, analyzed}, [this, analyzed](Answer answer) {
        // An answer for a document that has changed since is of no use.
        if (!m_controller.codeLines().equals(analyzed))
            return;
        setValue(std::move(answer.chunks));
        expandInvalidCollapsedChunks(answer.invalidCollapsedLines);
    });
}

void CodeChunkController::expandInvalidCollapsedChunks(const QList<int>& lines)
{
    // From the last to the first, so that the earlier indexes stay valid.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        expand(lines[i]);
}

void CodeChunkController::expand(int index)
{
    const CodeLines& lines = m_controller.codeLines();
    if (index < 0 || index >= lines.length() || !lines[index].hasChunks())
        return;
    // Read before the unfolding below, which takes these lines out of the fold.
    const int unfolded = int(lines[index].chunks().size());
    QList<CodeChunk> adjusted = m_value;
    bool startsHere = false;
    // Unfolding 4 lines at index 2 turns {2, 3} into {2, 7}, a later {5, 8} into {9, 12} and an
    // enclosing {0, 4} into {0, 8}.
    for (CodeChunk& chunk : adjusted) {
        if (chunk.index > index)
            chunk.index += unfolded;
        if (chunk.end > index)
            chunk.end += unfolded;
        startsHere = startsHere || chunk.index == index;
    }
    if (!startsHere) {
        adjusted.append(CodeChunk{index, index + unfolded + 1});
        std::stable_sort(adjusted.begin(), adjusted.end(), byIndex);
    }
    // Stored before the document unfolds, so that whoever reacts to the unfolding already reads
    // the shifted chunks.
    setValue(std::move(adjusted));
    m_controller.expandChunk(index);
}

} // namespace mirt::engine
