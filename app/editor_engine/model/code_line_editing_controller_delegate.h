/*
 * Presents a changeable target through the same interface as a real controller, so code holding
 * the delegate needs no knowledge of swaps. Text, selection, options and undo history live in the
 * target; the delegate stores only what it must carry over: the listeners, the editor key and the
 * clipboard. Most methods are plain forwards, while those that register or bind something also
 * keep a copy. The destruction listeners and lifetime() inherited from the base class are not
 * forwarded and concern the delegate itself.
 */
#pragma once

#include "editor_engine/model/code_line_editing_controller.h"

#include <vector>

namespace mirt::engine {

// Forwards every operation to a target controller that can be swapped. Listeners registered
// through it follow the target, so the parts of an editor view keep listening when the host
// hands the view another controller. A target destroyed while it is still forwarded to is
// replaced by an empty controller of the delegate's own, so the view may outlive it.
class CodeLineEditingControllerDelegate final : public CodeLineEditingController {
public:
    // The target must not be null. It stays the host's property, and the delegate only asks to be
    // told of its destruction.
    explicit CodeLineEditingControllerDelegate(CodeLineEditingController* target);
    ~CodeLineEditingControllerDelegate() override;

    [[nodiscard]] CodeLineEditingController* delegate() const { return m_delegate; }
    // The controller that really holds the text: an editor view's delegate stands for the
    // controller it forwards to at this moment; any other controller stands for itself.
    [[nodiscard]] static CodeLineEditingController& targetOf(CodeLineEditingController& controller)
    {
        // Unwraps one level: a delegate whose target is another delegate yields that inner
        // delegate.
        if (auto* forwarding = dynamic_cast<CodeLineEditingControllerDelegate*>(&controller))
            return *forwarding->delegate();
        return controller;
    }
    // Moves this delegate's listeners to the new target (in registration order), then tells them.
    void setDelegate(CodeLineEditingController* target);
    // Called once the delegate stands in for a destroyed target; its listeners are not told.
    void setOnTargetReplaced(std::function<void()> handler)
    {
        // Replaces any earlier handler; an empty function switches the call off, since it is
        // tested before use.
        m_onTargetReplaced = std::move(handler);
    }

    // The reference comes from the target, so do not hold it across setDelegate() or the target's
    // destruction.
    [[nodiscard]] const CodeLineEditingValue& value() const override { return m_delegate->value(); }
    // Nothing is cached here, so a change made directly on the target shows through the delegate
    // at once.
    void setValue(const CodeLineEditingValue& value) override { m_delegate->setValue(value); }
    [[nodiscard]] const std::optional<CodeLineEditingValue>& preValue() const override
    {
        // Belongs to the target: after a swap this is the new target's own previous value, not the
        // last value seen through the old one.
        return m_delegate->preValue();
    }
    // Like value(), this refers to the target's data and follows a swap.
    [[nodiscard]] const CodeLines& codeLines() const override { return m_delegate->codeLines(); }
    [[nodiscard]] const CodeLineSelection& selection() const override
    {
        return m_delegate->selection();
    }
    void setSelection(const CodeLineSelection& selection) override
    {
        m_delegate->setSelection(selection);
    }
    [[nodiscard]] TextRange composing() const override { return m_delegate->composing(); }
    [[nodiscard]] bool isComposing() const override { return m_delegate->isComposing(); }
    [[nodiscard]] int lineCount() const override { return m_delegate->lineCount(); }
    [[nodiscard]] CodeLineSelection unfoldLineSelection() const override
    {
        return m_delegate->unfoldLineSelection();
    }
    // Options are not carried over, so a swap may change them for the view.
    [[nodiscard]] const CodeLineOptions& options() const override { return m_delegate->options(); }
    // Remembers the listener as well as registering it on the target; one added directly to the
    // target would stay behind on a swap.
    void addListener(const Listener& listener) override;
    // Must undo both registrations, or the listener would return with the next target.
    void removeListener(const Listener& listener) override;
    // Uses the target's list alone. Walking m_listeners too would tell each of them twice, as they
    // are registered on the target as well.
    void notifyListeners() override { m_delegate->notifyListeners(); }
    // Empties the listener list and disposes the target.
    void dispose() override;

    [[nodiscard]] QString text() const override { return m_delegate->text(); }
    // The replacement and its undo step are the target's work; the delegate and its listeners stay
    // in place.
    void setText(const QString& text) override { m_delegate->setText(text); }
    [[nodiscard]] QString selectedText() const override { return m_delegate->selectedText(); }
    [[nodiscard]] const CodeLine& startLine() const override { return m_delegate->startLine(); }
    [[nodiscard]] const CodeLine& endLine() const override { return m_delegate->endLine(); }
    [[nodiscard]] const CodeLine& baseLine() const override { return m_delegate->baseLine(); }
    [[nodiscard]] const CodeLine& extentLine() const override { return m_delegate->extentLine(); }

    [[nodiscard]] CodeLineIndex lineIndex2Index(int lineIndex) const override
    {
        // Indexes hold only for the current target's document and folding, so convert again after
        // a swap.
        return m_delegate->lineIndex2Index(lineIndex);
    }
    [[nodiscard]] int index2lineIndex(int index) const override
    {
        return m_delegate->index2lineIndex(index);
    }

    void bindEditor(std::shared_ptr<CodeEditorKey> key) override
    {
        m_editorKey = key;
        m_delegate->bindEditor(std::move(key));
    }
    void makeCursorVisible() override { m_delegate->makeCursorVisible(); }
    void makeCursorTop() override { m_delegate->makeCursorTop(); }
    void makePositionCenterIfInvisible(const CodeLinePosition& position) override
    {
        m_delegate->makePositionCenterIfInvisible(position);
    }
    void setClipboard(std::shared_ptr<CodeClipboard> clipboard) override
    {
        // The same order as in bindEditor(): keep a copy first, then hand the pointer on.
        m_clipboard = clipboard;
        m_delegate->setClipboard(std::move(clipboard));
    }

    // Edits reach the listeners through the target's own notification, so no edit method here
    // notifies by itself.
    void edit(const TextEditingValue& value) override { m_delegate->edit(value); }
    void replaceSelection(const QString& text) override { m_delegate->replaceSelection(text); }
    void deleteSelection() override { m_delegate->deleteSelection(); }
    void deleteBackward() override { m_delegate->deleteBackward(); }
    void deleteForward() override { m_delegate->deleteForward(); }
    void deleteWordBackward() override { m_delegate->deleteWordBackward(); }
    void deleteWordForward() override { m_delegate->deleteWordForward(); }
    void deleteLineBackward() override { m_delegate->deleteLineBackward(); }
    void deleteLineForward() override { m_delegate->deleteLineForward(); }
    void deleteSelectionLines() override { m_delegate->deleteSelectionLines(); }
    // Copy, cut and paste use the clipboard held by the target, which is the one last given to it
    // and not necessarily m_clipboard.
    void copy() override { m_delegate->copy(); }
    void cut() override { m_delegate->cut(); }
    void paste() override { m_delegate->paste(); }
    void clearComposing() override { m_delegate->clearComposing(); }
    void expandChunk(int index) override { m_delegate->expandChunk(index); }
    void runRevocableOp(const std::function<void()>& operation) override
    {
        // The grouping happens in the target. Changes that the operation makes through this
        // delegate reach the same target and so join the step, provided the operation does not
        // swap it.
        m_delegate->runRevocableOp(operation);
    }

    void applyNewLine() override { m_delegate->applyNewLine(); }
    void applyIndent() override { m_delegate->applyIndent(); }
    void applyOutdent() override { m_delegate->applyOutdent(); }
    void moveSelectionLinesUp() override { m_delegate->moveSelectionLinesUp(); }
    void moveSelectionLinesDown() override { m_delegate->moveSelectionLinesDown(); }
    void transposeCharacters() override { m_delegate->transposeCharacters(); }

    void cancelSelection() override { m_delegate->cancelSelection(); }
    // Caret and selection belong to the target, so a view showing another target takes up that
    // target's caret.
    void moveCursor(AxisDirection direction) override { m_delegate->moveCursor(direction); }
    void moveCursorToLineStart() override { m_delegate->moveCursorToLineStart(); }
    void moveCursorToLineEnd() override { m_delegate->moveCursorToLineEnd(); }
    void moveCursorToWordBoundaryBackward() override
    {
        m_delegate->moveCursorToWordBoundaryBackward();
    }
    void moveCursorToWordBoundaryForward() override
    {
        m_delegate->moveCursorToWordBoundaryForward();
    }
    void moveCursorToPageStart() override { m_delegate->moveCursorToPageStart(); }
    void moveCursorToPageEnd() override { m_delegate->moveCursorToPageEnd(); }
    void moveCursorToPageUp() override { m_delegate->moveCursorToPageUp(); }
    void moveCursorToPageDown() override { m_delegate->moveCursorToPageDown(); }
    void extendSelection(AxisDirection direction) override
    {
        m_delegate->extendSelection(direction);
    }
    void extendSelectionToLineStart() override { m_delegate->extendSelectionToLineStart(); }
    void extendSelectionToLineEnd() override { m_delegate->extendSelectionToLineEnd(); }
    void extendSelectionToWordBoundaryBackward() override
    {
        m_delegate->extendSelectionToWordBoundaryBackward();
    }
    void extendSelectionToWordBoundaryForward() override
    {
        m_delegate->extendSelectionToWordBoundaryForward();
    }
    void extendSelectionToPageStart() override { m_delegate->extendSelectionToPageStart(); }
    void extendSelectionToPageEnd() override { m_delegate->extendSelectionToPageEnd(); }
    void selectAll() override { m_delegate->selectAll(); }
    void selectLine(int index) override { m_delegate->selectLine(index); }
    void selectLines(int baseIndex, int extentIndex) override
    {
        m_delegate->selectLines(baseIndex, extentIndex);
    }

    // The history is the target's: after a swap, undo steps through the new target's records and
    // cannot bring back the old target.
    void undo() override { m_delegate->undo(); }
    void redo() override { m_delegate->redo(); }
    // Ask again after a swap, because the answer then comes from another history.
    [[nodiscard]] bool canUndo() const override { return m_delegate->canUndo(); }
    [[nodiscard]] bool canRedo() const override { return m_delegate->canRedo(); }
    void clearHistory() override { m_delegate->clearHistory(); }

private:
    // Runs while the old target is being destroyed, so it must not call anything on it; it works
    // only from the copies kept here.
    void onTargetDestroyed();

    // Not null once constructed. Points to the host's controller, which is not owned, or to
    // m_orphanTarget.
    CodeLineEditingController* m_delegate;
    // In registration order, which each new target receives unchanged; duplicates are kept.
    std::vector<Listener> m_listeners;
    // One handle for the delegate's whole life, so that what was added to one target can be
    // removed from it and added to the next.
    Listener m_targetDestroyed;
    // May be empty.
    std::function<void()> m_onTargetReplaced;
    // Stands in for a target destroyed first; bound to the same editor and clipboard.
    std::unique_ptr<CodeLineEditingController> m_orphanTarget;
    std::shared_ptr<CodeEditorKey> m_editorKey;
    std::shared_ptr<CodeClipboard> m_clipboard;
};

} // namespace mirt::engine
