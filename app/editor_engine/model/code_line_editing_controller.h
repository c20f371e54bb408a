#pragma once

#include "editor_engine/model/axis_direction.h"
#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_line_editing_value.h"
#include "editor_engine/model/code_line_options.h"
#include "editor_engine/model/text_editing_value.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirt::engine {

class CodeEditorKey;
class CodeClipboard;

// How every part of the engine and every host reaches an editing controller: the text as one
// editing value that each change replaces whole, listeners told in registration order, the
// editing operations, caret moves and the undo history.
class CodeLineEditingController {
public:
    CodeLineEditingController() = default;
    CodeLineEditingController(const CodeLineEditingController&) = delete;
    CodeLineEditingController& operator=(const CodeLineEditingController&) = delete;
    // Tells the destruction listeners, last thing, when nothing of the controller is usable.
    virtual ~CodeLineEditingController();

    // Called once when this controller is destroyed, so a view holding it can let it go
    // without touching it; a view goes first by removing its listener.
    void addDestructionListener(const Listener& listener);
    void removeDestructionListener(const Listener& listener);
    // Expires as destruction begins, before the destruction listeners are told: a part bound
    // to this controller checks it before it unbinds.
    [[nodiscard]] std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    // Makes the implementation over the initial document with the default options.
    [[nodiscard]] static std::unique_ptr<CodeLineEditingController> create();

    // Value and listeners.
    [[nodiscard]] virtual const CodeLineEditingValue& value() const = 0;
    // Remembers the current value as the previous one, then assigns; an equal value notifies
    // nobody.
    virtual void setValue(const CodeLineEditingValue& value) = 0;
    [[nodiscard]] virtual const std::optional<CodeLineEditingValue>& preValue() const = 0;
    [[nodiscard]] virtual const CodeLines& codeLines() const = 0;
    [[nodiscard]] virtual const CodeLineSelection& selection() const = 0;
    virtual void setSelection(const CodeLineSelection& selection) = 0;
    [[nodiscard]] virtual TextRange composing() const = 0;
    [[nodiscard]] virtual bool isComposing() const = 0;
    // Lines with folded lines counted.
    [[nodiscard]] virtual int lineCount() const = 0;
    // The selection with both line indexes counting folded lines.
    [[nodiscard]] virtual CodeLineSelection unfoldLineSelection() const = 0;
    [[nodiscard]] virtual const CodeLineOptions& options() const = 0;
    virtual void addListener(const Listener& listener) = 0;
    virtual void removeListener(const Listener& listener) = 0;
    virtual void notifyListeners() = 0;
    virtual void dispose() = 0;

    // Text access for hosts.
    [[nodiscard]] virtual QString text() const = 0;
    // Replaces the whole document as one undo step, caret at the start, no scroll request.
    virtual void setText(const QString& text) = 0;
    [[nodiscard]] virtual QString selectedText() const = 0;
    [[nodiscard]] virtual const CodeLine& startLine() const = 0;
    [[nodiscard]] virtual const CodeLine& endLine() const = 0;
    [[nodiscard]] virtual const CodeLine& baseLine() const = 0;
    [[nodiscard]] virtual const CodeLine& extentLine() const = 0;

    // Line index conversion.
    [[nodiscard]] virtual CodeLineIndex lineIndex2Index(int lineIndex) const = 0;
    [[nodiscard]] virtual int index2lineIndex(int index) const = 0;

    // Editor binding and view requests; without a bound, mounted field they do nothing.
    virtual void bindEditor(std::shared_ptr<CodeEditorKey> key) = 0;
    virtual void makeCursorVisible() = 0;
    virtual void makeCursorTop() = 0;
    virtual void makePositionCenterIfInvisible(const CodeLinePosition& position) = 0;
    // The clipboard behind copy, cut and paste (an in-memory one until the view sets another).
    virtual void setClipboard(std::shared_ptr<CodeClipboard> clipboard) = 0;

    // Changes of text.
    virtual void edit(const TextEditingValue& value) = 0;
    virtual void replaceSelection(const QString& text) = 0;
    virtual void deleteSelection() = 0;
    virtual void deleteBackward() = 0;
    virtual void deleteForward() = 0;
    virtual void deleteWordBackward() = 0;
    virtual void deleteWordForward() = 0;
    virtual void deleteLineBackward() = 0;
    virtual void deleteLineForward() = 0;
    virtual void deleteSelectionLines() = 0;
    virtual void copy() = 0;
    virtual void cut() = 0;
    virtual void paste() = 0;
    virtual void clearComposing() = 0;
    virtual void expandChunk(int index) = 0;
    // Runs `operation` as one undo step.
    virtual void runRevocableOp(const std::function<void()>& operation) = 0;

    // Line structure.
    virtual void applyNewLine() = 0;
    virtual void applyIndent() = 0;
    virtual void applyOutdent() = 0;
    virtual void moveSelectionLinesUp() = 0;
    virtual void moveSelectionLinesDown() = 0;
    virtual void transposeCharacters() = 0;

    // Caret and selection.
    virtual void cancelSelection() = 0;
    virtual void moveCursor(AxisDirection direction) = 0;
    virtual void moveCursorToLineStart() = 0;
    virtual void moveCursorToLineEnd() = 0;
    virtual void moveCursorToWordBoundaryBackward() = 0;
    virtual void moveCursorToWordBoundaryForward() = 0;
    virtual void moveCursorToPageStart() = 0;
    virtual void moveCursorToPageEnd() = 0;
    virtual void moveCursorToPageUp() = 0;
    virtual void moveCursorToPageDown() = 0;
    virtual void extendSelection(AxisDirection direction) = 0;
    virtual void extendSelectionToLineStart() = 0;
    virtual void extendSelectionToLineEnd() = 0;
    virtual void extendSelectionToWordBoundaryBackward() = 0;
    virtual void extendSelectionToWordBoundaryForward() = 0;
    virtual void extendSelectionToPageStart() = 0;
    virtual void extendSelectionToPageEnd() = 0;
    virtual void selectAll() = 0;
    virtual void selectLine(int index) = 0;
    virtual void selectLines(int baseIndex, int extentIndex) = 0;

    // History.
    virtual void undo() = 0;
    virtual void redo() = 0;
    [[nodiscard]] virtual bool canUndo() const = 0;
    [[nodiscard]] virtual bool canRedo() const = 0;
    virtual void clearHistory() = 0;

private:
    std::vector<Listener> m_destructionListeners;
    std::shared_ptr<const char> m_lifetime = std::make_shared<const char>();
};

} // namespace mirt::engine
