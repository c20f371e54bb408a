#pragma once

#include "editor_engine/model/code_line_editing_controller.h"

#include <memory>

namespace mirt::engine {

class CodeFieldHandle;
class CodeLineEditingCache;

// The editing controller: owns one document as an editing value that every change replaces
// whole, remembers the value before the latest change, keeps the undo history (always its first
// listener) and applies the host's hooks. Hosts may derive from it to add their own listener.
class CodeLineEditingControllerImpl : public CodeLineEditingController {
public:
    explicit CodeLineEditingControllerImpl(CodeLines codeLines = CodeLines::initial(),
                                           CodeLineOptions options = {});
    ~CodeLineEditingControllerImpl() override;

    [[nodiscard]] const CodeLineEditingValue& value() const override { return m_value; }
    void setValue(const CodeLineEditingValue& value) override;
    [[nodiscard]] const std::optional<CodeLineEditingValue>& preValue() const override
    {
        return m_preValue;
    }
    [[nodiscard]] const CodeLines& codeLines() const override { return m_value.codeLines; }
    [[nodiscard]] const CodeLineSelection& selection() const override { return m_value.selection; }
    void setSelection(const CodeLineSelection& selection) override;
    [[nodiscard]] TextRange composing() const override { return m_value.composing; }
    [[nodiscard]] bool isComposing() const override { return m_value.isComposing(); }
    [[nodiscard]] int lineCount() const override { return m_value.codeLines.lineCount(); }
    [[nodiscard]] CodeLineSelection unfoldLineSelection() const override;
    [[nodiscard]] const CodeLineOptions& options() const override { return m_options; }
    void addListener(const Listener& listener) override { m_notifier.addListener(listener); }
    void removeListener(const Listener& listener) override { m_notifier.removeListener(listener); }
    void notifyListeners() override { m_notifier.notifyListeners(); }
    void dispose() override;

    [[nodiscard]] QString text() const override { return m_value.codeLines.asString(); }
    void setText(const QString& text) override;
    [[nodiscard]] QString selectedText() const override;
    [[nodiscard]] const CodeLine& startLine() const override;
    [[nodiscard]] const CodeLine& endLine() const override;
    [[nodiscard]] const CodeLine& baseLine() const override;
    [[nodiscard]] const CodeLine& extentLine() const override;

    [[nodiscard]] CodeLineIndex lineIndex2Index(int lineIndex) const override;
    [[nodiscard]] int index2lineIndex(int index) const override;

    void bindEditor(std::shared_ptr<CodeEditorKey> key) override;
    void makeCursorVisible() override;
    void makeCursorTop() override;
    void makePositionCenterIfInvisible(const CodeLinePosition& position) override;
    void setClipboard(std::shared_ptr<CodeClipboard> clipboard) override;

    void edit(const TextEditingValue& value) override;
    void replaceSelection(const QString& text) override;
    void deleteSelection() override;
    void deleteBackward() override;
    void deleteForward() override;
    void deleteWordBackward() override;
    void deleteWordForward() override;
    void deleteLineBackward() override;
    void deleteLineForward() override;
    void deleteSelectionLines() override;
    void copy() override;
    void cut() override;
    void paste() override;
    void clearComposing() override;
    void expandChunk(int index) override;
    void runRevocableOp(const std::function<void()>& operation) override;

    void applyNewLine() override;
    void applyIndent() override;
    void applyOutdent() override;
    void moveSelectionLinesUp() override;
    void moveSelectionLinesDown() override;
    void transposeCharacters() override;

    void cancelSelection() override;
    void moveCursor(AxisDirection direction) override;
    void moveCursorToLineStart() override;
    void moveCursorToLineEnd() override;
    void moveCursorToWordBoundaryBackward() override;
    void moveCursorToWordBoundaryForward() override;
    void moveCursorToPageStart() override;
    void moveCursorToPageEnd() override;
    void moveCursorToPageUp() override;
    void moveCursorToPageDown() override;
    void extendSelection(AxisDirection direction) override;
    void extendSelectionToLineStart() override;
    void extendSelectionToLineEnd() override;
    void extendSelectionToWordBoundaryBackward() override;
    void extendSelectionToWordBoundaryForward() override;
    void extendSelectionToPageStart() override;
    void extendSelectionToPageEnd() override;
    void selectAll() override;
    void selectLine(int index) override;
    void selectLines(int baseIndex, int extentIndex) override;

    void undo() override;
    void redo() override;
    [[nodiscard]] bool canUndo() const override;
    [[nodiscard]] bool canRedo() const override;
    void clearHistory() override;

    // The number of undo records, for hosts that show it and for tests.
    [[nodiscard]] int undoRecordCount() const;
    // The estimated memory the undo records hold beyond the current text.
    [[nodiscard]] qint64 undoHistoryBytes() const;
    // Bounds the undo history by records and by that estimate; the oldest records go first.
    void setUndoHistoryLimits(int maxRecords, qint64 maxBytes);
    // Records no undo steps from now on (a read-only view of a long, growing document, where
    // each record would only cost memory and a walk over the lines).
    void disableUndoHistory();

private:
    CodeFieldHandle* boundField() const;
    // Assigns a value built from the current one with new lines and selection.
    void commit(CodeLines codeLines, const CodeLineSelection& selection);
    void commitSelection(const CodeLineSelection& selection);
    [[nodiscard]] CodeLinePosition documentEnd() const;

    // Operation bodies, also reached from other operations inside their undo step.
    bool replaceSelectionBody(const QString& text);
    bool deleteSelectionBody();
    void deleteBackwardBody();
    void deleteForwardBody();
    void wordMoveForward(bool extend);
    void wordMoveBackward(bool extend);

    CodeLineEditingValue m_value;
    std::optional<CodeLineEditingValue> m_preValue;
    CodeLineOptions m_options;
    ChangeNotifier m_notifier;
    std::unique_ptr<CodeLineEditingCache> m_cache;
    int m_preEditLineIndex = -1;
    std::shared_ptr<CodeEditorKey> m_editorKey;
    std::shared_ptr<CodeClipboard> m_clipboard;
    // Lets a clipboard read that completes after disposal find the controller gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_disposed = false;
};

} // namespace mirt::engine
