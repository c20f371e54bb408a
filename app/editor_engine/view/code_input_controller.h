#pragma once

#include "editor_engine/model/text_editing_value.h"
#include "editor_engine/view/code_floating_cursor_point.h"
#include "editor_engine/view/code_text_editing_delta.h"

#include <QList>
#include <QPointF>
#include <QTimer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QInputMethodEvent;

namespace mirt::engine {

class CodeField;
class CodeFloatingCursorController;
class CodeLineEditingController;

// Connects one editor to the input method. The input method sees one line: the line of the
// selection's base, with the selection projected onto it and the controller's composing range.
// Typed keys and input-method events both become one-line deltas; single typed brackets and
// quotes become pairs on the way (quotes only between separators, so apostrophes and code
// fences stay single), a typed closer steps over the same closer at the caret, and a typed
// line break runs the new-line rule. It also drives the floating caret from touchpad points.
class CodeInputController final {
public:
    static constexpr int kFloatingCursorAutoScrollMs = 50;

    explicit CodeInputController(CodeLineEditingController* controller);

    void setController(CodeLineEditingController* controller) { m_controller = controller; }
    void setField(CodeField* field) { m_field = field; }
    void setFloatingCursorController(CodeFloatingCursorController* floating)
    {
        m_floating = floating;
    }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Called after each input that went through edit, deleteBackward or deleteSelection.
    void setOnUserInput(std::function<void()> callback) { m_onUserInput = std::move(callback); }
    void notifyUserInput() const
    {
        if (m_onUserInput)
            m_onUserInput();
    }

    // The line as the input method sees it.
    [[nodiscard]] TextEditingValue currentValue() const;
    [[nodiscard]] const std::optional<TextEditingValue>& remoteValue() const
    {
        return m_remoteValue;
    }

    // Applies the deltas of one input-method update.
    void updateEditingValueWithDeltas(const QList<CodeTextEditingDelta>& deltas);
    // Typed text from a key press: the same delta an input method would send for a commit.
    void typeText(const QString& text);
    void inputMethodEvent(const QInputMethodEvent& event);
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    // After every change of the controller: remembers the line state the input method sees
    // and asks it to query again.
    void onControllerChanged();
    // Focus lost or read-only: the composing range is dropped.
    void onFocusChanged(bool focused);

    // One step of a floating-cursor gesture: start shows the floating caret at the caret,
    // updates move it (clamped to the text area, scrolling every 50 ms while it touches an
    // edge) and end puts the caret where it points and glides the floating caret home.
    void updateFloatingCursor(const CodeFloatingCursorPoint& point);
    [[nodiscard]] bool isFloatingCursorAutoScrolling() const
    {
        return m_floatingAutoScroll.isActive();
    }
    // One tick of the edge auto-scroll; the timer calls it, tests step it.
    void floatingCursorAutoScrollTick();
    // The input method's own updates during a floating-cursor gesture are dropped once.
    [[nodiscard]] bool skipsNextUpdate() const { return m_skipNextUpdate; }

    [[nodiscard]] static CodeTextEditingDelta smartInsertion(const CodeTextEditingDelta& delta);
    [[nodiscard]] static CodeTextEditingDelta
    smartReplacement(const CodeTextEditingDelta& delta, bool selectionSpansLines,
                     int selectionStart, int selectionEnd);

private:
    [[nodiscard]] CodeTextEditingDelta deltaFor(const QString& commit, const QString& preedit,
                                                int replacementStart, int replacementLength,
                                                std::optional<int> preeditCursor) const;

    void floatingCursorStart();
    void floatingCursorUpdate(QPointF delta);
    void floatingCursorEnd();
    [[nodiscard]] double fontSize() const;

    CodeLineEditingController* m_controller;
    CodeField* m_field = nullptr;
    CodeFloatingCursorController* m_floating = nullptr;
    QPointF m_floatingStartingOffset;
    QTimer m_floatingAutoScroll;
    // The clamped caret top-left and the caret's middle of the step that started the timer.
    QPointF m_autoScrollCaret;
    QPointF m_autoScrollMiddle;
    bool m_skipNextUpdate = false;
    std::optional<TextEditingValue> m_remoteValue;
    std::function<void()> m_onUserInput;
    bool m_readOnly = false;
};

} // namespace mirt::engine
