#pragma once

#include "editor_engine/model/axis_direction.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;

namespace mirt::engine {

class CodeLineEditingController;

#ifdef Q_OS_MACOS
inline constexpr bool kIsMacOS = true;
#else
inline constexpr bool kIsMacOS = false;
#endif

// The editor's shortcut types, in their fixed order.
enum class CodeShortcutType {
    selectAll,
    cut,
    copy,
    paste,
    delete_,
    backspace,
    undo,
    redo,
    lineSelect,
    lineDelete,
    lineDeleteForward,
    lineDeleteBackward,
    lineMoveUp,
    lineMoveDown,
    cursorMoveUp,
    cursorMoveDown,
    cursorMoveForward,
    cursorMoveBackward,
    cursorMoveLineStart,
    cursorMoveLineEnd,
    cursorMovePageStart,
    cursorMovePageEnd,
    cursorMovePageUp,
    cursorMovePageDown,
    cursorMoveWordBoundaryForward,
    cursorMoveWordBoundaryBackward,
    selectionExtendUp,
    selectionExtendDown,
    selectionExtendForward,
    selectionExtendBackward,
    selectionExtendLineStart,
    selectionExtendLineEnd,
    selectionExtendPageStart,
    selectionExtendPageEnd,
    selectionExtendWordBoundaryForward,
    selectionExtendWordBoundaryBackward,
    wordDeleteForward,
    wordDeleteBackward,
    indent,
    outdent,
    newLine,
    transposeCharacters,
    singleLineComment,
    multiLineComment,
    find,
    findToggleMatchCase,
    findToggleRegex,
    replace,
    save,
    esc,
};

inline constexpr int kCodeShortcutTypeCount = int(CodeShortcutType::esc) + 1;

[[nodiscard]] QString toString(CodeShortcutType type);

// A trigger key with the exact modifiers that must be held. Modifiers are Qt's: on macOS Qt
// reports Command as Control and Control as Meta, so the macOS table is written in those terms.
struct CodeKeyChord final {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;

    [[nodiscard]] bool operator==(const CodeKeyChord&) const = default;
    // The chord a key press stands for: keypad and group-switch flags dropped, Backtab as
    // Shift+Tab, the keypad's Enter as Return.
    [[nodiscard]] static CodeKeyChord fromEvent(const QKeyEvent& event);
    [[nodiscard]] quint64 id() const { return (quint64(modifiers.toInt()) << 32) | quint32(key); }
};

// Builds the chords of a shortcut type, or none.
class CodeShortcutsActivatorsBuilder {
public:
    virtual ~CodeShortcutsActivatorsBuilder() = default;
    [[nodiscard]] virtual std::optional<QList<CodeKeyChord>> build(CodeShortcutType type) const = 0;
};

// The engine's default chords: the macOS table or the table of every other platform.
class DefaultCodeShortcutsActivatorsBuilder final : public CodeShortcutsActivatorsBuilder {
public:
    explicit DefaultCodeShortcutsActivatorsBuilder(bool macOS = kIsMacOS) : m_macOS(macOS) {}
    [[nodiscard]] std::optional<QList<CodeKeyChord>> build(CodeShortcutType type) const override;

private:
    bool m_macOS;
};

// The default chords of the core set minus the types a host switched off.
class CodeEditorCoreShortcutsActivatorsBuilder final : public CodeShortcutsActivatorsBuilder {
public:
    explicit CodeEditorCoreShortcutsActivatorsBuilder(QSet<CodeShortcutType> disabled = {},
                                                      bool macOS = kIsMacOS)
        : m_disabled(std::move(disabled)), m_defaults(macOS)
    {}
    [[nodiscard]] std::optional<QList<CodeKeyChord>> build(CodeShortcutType type) const override;

    [[nodiscard]] static bool isCore(CodeShortcutType type);

private:
    QSet<CodeShortcutType> m_disabled;
    DefaultCodeShortcutsActivatorsBuilder m_defaults;
};

// A host's own chords with the callback they run; the returned flag is not used.
struct CodeEditorHostShortcutBinding final {
    QList<CodeKeyChord> chords;
    std::function<bool()> callback;
};

// Intent classes: the engine keeps one action per class, and a host may replace any of them.
enum class CodeShortcutIntentClass {
    selectAll,
    cut,
    copy,
    paste,
    delete_,
    undo,
    redo,
    lineSelect,
    lineDelete,
    lineDeleteDirection,
    lineMove,
    cursorMove,
    cursorMoveLineEdge,
    cursorMoveDocEdge,
    cursorMovePage,
    cursorMoveWordBoundary,
    selectionExtend,
    selectionExtendLineEdge,
    selectionExtendPageEdge,
    selectionExtendWordBoundary,
    wordDeleteDirection,
    indent,
    outdent,
    comment,
    newLine,
    transposeCharacters,
    find,
    findToggleMatchCase,
    findToggleRegex,
    replace,
    save,
    esc,
    host,
    // Plain Space: types through the text input but reaches no outer key binding.
    doNothingAndStopPropagation,
};

// What a chord asks for: the class, its flag (forward, end, down, single-line) or direction,
// and for host bindings the binding's index.
struct CodeShortcutIntent final {
    CodeShortcutIntentClass intentClass = CodeShortcutIntentClass::doNothingAndStopPropagation;
    bool flag = false;
    AxisDirection direction = AxisDirection::up;
    int hostIndex = -1;

    [[nodiscard]] bool operator==(const CodeShortcutIntent&) const = default;
    [[nodiscard]] static CodeShortcutIntent forType(CodeShortcutType type);
    [[nodiscard]] bool isEditing() const;
};

// A host's replacement for the engine's action of one intent class.
using CodeShortcutOverrideAction = std::function<void(const CodeShortcutIntent&)>;

// The editor's two key layers in one: the chord map (core chords, then host chords, then
// plain Space) and the action map (engine actions, host action, overrides) over an editing
// controller. Keys without a chord are left to the application.
class CodeShortcutHandler final {
public:
    enum class Outcome {
        // No chord: the key goes on to the text input and the application.
        unbound,
        // Bound, but the action leaves the key (composing, or Esc without a selection).
        notConsumed,
        consumed,
    };

    explicit CodeShortcutHandler(CodeLineEditingController* controller)
        : m_controller(controller)
    {}

    void setController(CodeLineEditingController* controller) { m_controller = controller; }
    void buildShortcuts(const CodeShortcutsActivatorsBuilder& builder,
                        QList<CodeEditorHostShortcutBinding> hostBindings);
    void setOverrideActions(QHash<CodeShortcutIntentClass, CodeShortcutOverrideAction> actions)
    {
        m_overrides = std::move(actions);
    }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Called after a key-driven delete (the input connection tells its listeners).
    void setOnKeyDelete(std::function<void()> callback) { m_onKeyDelete = std::move(callback); }

    [[nodiscard]] std::optional<CodeShortcutIntent> intentFor(const CodeKeyChord& chord) const;
    // What a press would do, without doing it.
    [[nodiscard]] Outcome resolve(const QKeyEvent& event) const;
    // Runs the action of the press's chord.
    Outcome handle(const QKeyEvent& event);
    // Runs the engine's own handler of an intent (what an action does after its checks).
    void runIntent(const CodeShortcutIntent& intent);

private:
    [[nodiscard]] bool hasAction(const CodeShortcutIntent& intent) const;
    [[nodiscard]] Outcome outcomeOf(const CodeShortcutIntent& intent) const;

    CodeLineEditingController* m_controller;
    QHash<quint64, CodeShortcutIntent> m_chords;
    QList<CodeEditorHostShortcutBinding> m_hostBindings;
    QHash<CodeShortcutIntentClass, CodeShortcutOverrideAction> m_overrides;
    std::function<void()> m_onKeyDelete;
    bool m_readOnly = false;
};

} // namespace mirt::engine
