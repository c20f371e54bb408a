/*
 * Translates key presses into editor commands. A builder lists the chords of each shortcut type,
 * and buildShortcuts() inverts those lists into a map from chord id to intent. A key event is
 * normalised by CodeKeyChord::fromEvent(), looked up in that map and judged by outcomeOf(), which
 * weighs overrides, the read-only state and input method composition. resolve() stops at that
 * verdict, while handle() goes on to run an override, a host callback or, through runIntent(), a
 * call on the editing controller. Lookups see only what the last buildShortcuts() stored.
 */
#include "editor_engine/view/code_shortcuts.h"

#include "editor_engine/model/code_line_editing_controller.h"

#include <QKeyEvent>

namespace mirt::engine {

namespace {

using T = CodeShortcutType;
using C = CodeShortcutIntentClass;

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifier kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifier kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifier kAlt = Qt::AltModifier;
// On macOS: Command is Qt's Control, Control is Qt's Meta, Option is Alt.
constexpr Qt::KeyboardModifier kCommand = Qt::ControlModifier;
constexpr Qt::KeyboardModifier kMacControl = Qt::MetaModifier;
constexpr Qt::KeyboardModifier kOption = Qt::AltModifier;

CodeKeyChord chord(Qt::Key key, Qt::KeyboardModifiers modifiers = kNone)
{
    return {key, modifiers};
}

// The four Enter chords, each for both the main Return key and the keypad's Enter.
QList<CodeKeyChord> enterChords(Qt::KeyboardModifier primary)
{
    // Key_Return is enough for both keys because CodeKeyChord::fromEvent() rewrites the keypad's
    // Key_Enter to Key_Return and drops the keypad modifier.
    return {chord(Qt::Key_Return), chord(Qt::Key_Return, kShift), chord(Qt::Key_Return, primary),
            chord(Qt::Key_Return, kShift | primary)};
}

// The default chords on macOS; nullopt means the type has no default. Chords must be written in
// the form CodeKeyChord::fromEvent() produces: Tab with Shift rather than Backtab, Return rather
// than Enter, and Slash with Shift rather than Question. A chord written the other way would never
// match an event.
std::optional<QList<CodeKeyChord>> macChords(CodeShortcutType type)
{
    switch (type) {
    case T::selectAll: return QList{chord(Qt::Key_A, kCommand)};
    case T::cut: return QList{chord(Qt::Key_X, kCommand)};
    case T::copy: return QList{chord(Qt::Key_C, kCommand)};
    case T::paste: return QList{chord(Qt::Key_V, kCommand)};
    // The lookup does not fall back to a chord with fewer modifiers, so the Shift variant is
    // listed to keep Delete working while Shift is held. Backspace does the same.
    case T::delete_: return QList{chord(Qt::Key_Delete), chord(Qt::Key_Delete, kShift)};
    case T::backspace: return QList{chord(Qt::Key_Backspace), chord(Qt::Key_Backspace, kShift)};
    case T::undo: return QList{chord(Qt::Key_Z, kCommand)};
    case T::redo: return QList{chord(Qt::Key_Z, kShift | kCommand)};
    case T::lineSelect: return QList{chord(Qt::Key_L, kCommand)};
    case T::lineDelete: return QList{chord(Qt::Key_D, kCommand)};
    case T::lineDeleteForward: return QList{chord(Qt::Key_Delete, kCommand)};
    case T::lineDeleteBackward: return QList{chord(Qt::Key_Backspace, kCommand)};
    case T::lineMoveUp: return QList{chord(Qt::Key_Up, kOption)};
    case T::lineMoveDown: return QList{chord(Qt::Key_Down, kOption)};
    case T::cursorMoveUp: return QList{chord(Qt::Key_Up)};
    case T::cursorMoveDown: return QList{chord(Qt::Key_Down)};
    case T::cursorMoveForward: return QList{chord(Qt::Key_Right)};
    case T::cursorMoveBackward: return QList{chord(Qt::Key_Left)};
    case T::cursorMoveLineStart: return QList{chord(Qt::Key_Left, kCommand), chord(Qt::Key_Home)};
    case T::cursorMoveLineEnd: return QList{chord(Qt::Key_Right, kCommand), chord(Qt::Key_End)};
    case T::cursorMovePageStart:
        return QList{chord(Qt::Key_Up, kCommand), chord(Qt::Key_Home, kMacControl)};
    case T::cursorMovePageEnd:
        return QList{chord(Qt::Key_Down, kCommand), chord(Qt::Key_End, kMacControl)};
    case T::cursorMovePageUp:
    // Paging has intents in CodeShortcutIntent::forType() but no default chord, so another builder
    // has to supply one before a key can trigger it.
    case T::cursorMovePageDown: return std::nullopt;
    case T::cursorMoveWordBoundaryForward: return QList{chord(Qt::Key_Right, kOption)};
    case T::cursorMoveWordBoundaryBackward: return QList{chord(Qt::Key_Left, kOption)};
    case T::selectionExtendUp: return QList{chord(Qt::Key_Up, kShift)};
    case T::selectionExtendDown: return QList{chord(Qt::Key_Down, kShift)};
    case T::selectionExtendForward: return QList{chord(Qt::Key_Right, kShift)};
    case T::selectionExtendBackward: return QList{chord(Qt::Key_Left, kShift)};
    case T::selectionExtendLineStart:
        return QList{chord(Qt::Key_Left, kShift | kCommand), chord(Qt::Key_Home, kShift)};
    case T::selectionExtendLineEnd:
        return QList{chord(Qt::Key_Right, kShift | kCommand), chord(Qt::Key_End, kShift)};
    case T::selectionExtendPageStart:
        return QList{chord(Qt::Key_Up, kShift | kCommand), chord(Qt::Key_Home, kShift | kCommand)};
    case T::selectionExtendPageEnd:
        return QList{chord(Qt::Key_Down, kShift | kCommand),
                     chord(Qt::Key_End, kShift | kCommand)};
    case T::selectionExtendWordBoundaryForward: return QList{chord(Qt::Key_Right, kOption | kShift)};
    case T::selectionExtendWordBoundaryBackward: return QList{chord(Qt::Key_Left, kOption | kShift)};
    case T::wordDeleteForward:
        // With Command alone, Delete removes to the line's edge (lineDeleteForward); adding Shift
        // makes it a word deletion. Backspace mirrors this in the other direction.
        return QList{chord(Qt::Key_Delete, kOption), chord(Qt::Key_Delete, kOption | kShift),
                     chord(Qt::Key_Delete, kShift | kCommand)};
    case T::wordDeleteBackward:
        return QList{chord(Qt::Key_Backspace, kOption), chord(Qt::Key_Backspace, kOption | kShift),
                     chord(Qt::Key_Backspace, kShift | kCommand)};
    case T::indent: return QList{chord(Qt::Key_Tab)};
    case T::outdent: return QList{chord(Qt::Key_Tab, kShift)};
    case T::newLine: return enterChords(kCommand);
    case T::transposeCharacters: return QList{chord(Qt::Key_T, kMacControl)};
    case T::singleLineComment: return QList{chord(Qt::Key_Slash, kCommand)};
    case T::multiLineComment: return QList{chord(Qt::Key_Slash, kShift | kCommand)};
    case T::find: return QList{chord(Qt::Key_F, kCommand)};
    case T::findToggleMatchCase: return QList{chord(Qt::Key_C, kOption | kCommand)};
    case T::findToggleRegex: return QList{chord(Qt::Key_R, kOption | kCommand)};
    case T::replace: return QList{chord(Qt::Key_F, kOption | kCommand)};
    case T::save: return QList{chord(Qt::Key_S, kCommand)};
    case T::esc: return QList{chord(Qt::Key_Escape)};
    }
    return std::nullopt;
}

// The default chords on every platform other than macOS, under the same rules as macChords():
// chords in normalised form, and nullopt for a type without a default. A new shortcut type needs a
// case in both tables.
std::optional<QList<CodeKeyChord>> otherChords(CodeShortcutType type)
{
    switch (type) {
    case T::selectAll: return QList{chord(Qt::Key_A, kCtrl)};
    case T::cut: return QList{chord(Qt::Key_X, kCtrl)};
    case T::copy: return QList{chord(Qt::Key_C, kCtrl)};
    case T::paste: return QList{chord(Qt::Key_V, kCtrl)};
    case T::delete_: return QList{chord(Qt::Key_Delete), chord(Qt::Key_Delete, kShift)};
    case T::backspace: return QList{chord(Qt::Key_Backspace), chord(Qt::Key_Backspace, kShift)};
    case T::undo: return QList{chord(Qt::Key_Z, kCtrl)};
    case T::redo: return QList{chord(Qt::Key_Z, kCtrl | kShift)};
    case T::lineSelect: return QList{chord(Qt::Key_L, kCtrl)};
    case T::lineDelete: return QList{chord(Qt::Key_D, kCtrl)};
    case T::lineDeleteForward: return QList{chord(Qt::Key_Delete, kCtrl)};
    case T::lineDeleteBackward: return QList{chord(Qt::Key_Backspace, kCtrl)};
    case T::lineMoveUp: return QList{chord(Qt::Key_Up, kAlt)};
    case T::lineMoveDown: return QList{chord(Qt::Key_Down, kAlt)};
    case T::cursorMoveUp: return QList{chord(Qt::Key_Up)};
    case T::cursorMoveDown: return QList{chord(Qt::Key_Down)};
    case T::cursorMoveForward: return QList{chord(Qt::Key_Right)};
    case T::cursorMoveBackward: return QList{chord(Qt::Key_Left)};
    case T::cursorMoveLineStart: return QList{chord(Qt::Key_Left, kCtrl), chord(Qt::Key_Home)};
    case T::cursorMoveLineEnd: return QList{chord(Qt::Key_Right, kCtrl), chord(Qt::Key_End)};
    case T::cursorMovePageStart:
        return QList{chord(Qt::Key_Up, kCtrl), chord(Qt::Key_Home, kCtrl)};
    case T::cursorMovePageEnd:
        return QList{chord(Qt::Key_Down, kCtrl), chord(Qt::Key_End, kCtrl)};
    case T::cursorMovePageUp:
    case T::cursorMovePageDown: return std::nullopt;
    case T::cursorMoveWordBoundaryForward: return QList{chord(Qt::Key_Right, kAlt)};
    case T::cursorMoveWordBoundaryBackward: return QList{chord(Qt::Key_Left, kAlt)};
    case T::selectionExtendUp: return QList{chord(Qt::Key_Up, kShift)};
    case T::selectionExtendDown: return QList{chord(Qt::Key_Down, kShift)};
    case T::selectionExtendForward: return QList{chord(Qt::Key_Right, kShift)};
    case T::selectionExtendBackward: return QList{chord(Qt::Key_Left, kShift)};
    // Extending to a line or page edge uses only Home and End here, whereas the macOS table also
    // binds arrow keys for it.
    case T::selectionExtendLineStart: return QList{chord(Qt::Key_Home, kShift)};
    case T::selectionExtendLineEnd: return QList{chord(Qt::Key_End, kShift)};
    case T::selectionExtendPageStart: return QList{chord(Qt::Key_Home, kCtrl | kShift)};
    case T::selectionExtendPageEnd: return QList{chord(Qt::Key_End, kCtrl | kShift)};
    case T::selectionExtendWordBoundaryForward: return QList{chord(Qt::Key_Right, kAlt | kShift)};
    case T::selectionExtendWordBoundaryBackward: return QList{chord(Qt::Key_Left, kAlt | kShift)};
    case T::wordDeleteForward:
        return QList{chord(Qt::Key_Delete, kAlt), chord(Qt::Key_Delete, kAlt | kShift),
                     chord(Qt::Key_Delete, kCtrl)};
    case T::wordDeleteBackward:
        return QList{chord(Qt::Key_Backspace, kAlt), chord(Qt::Key_Backspace, kAlt | kShift),
                     chord(Qt::Key_Backspace, kCtrl)};
    case T::indent: return QList{chord(Qt::Key_Tab)};
    case T::outdent: return QList{chord(Qt::Key_Tab, kShift)};
    case T::newLine: return enterChords(kCtrl);
    case T::transposeCharacters: return QList{chord(Qt::Key_T, kCtrl)};
    case T::singleLineComment: return QList{chord(Qt::Key_Slash, kCtrl)};
    case T::multiLineComment: return QList{chord(Qt::Key_Slash, kCtrl | kShift)};
    case T::find: return QList{chord(Qt::Key_F, kCtrl)};
    case T::findToggleMatchCase: return QList{chord(Qt::Key_C, kCtrl | kAlt)};
    case T::findToggleRegex: return QList{chord(Qt::Key_R, kCtrl | kAlt)};
    case T::replace: return QList{chord(Qt::Key_F, kCtrl | kAlt)};
    case T::save: return QList{chord(Qt::Key_S, kCtrl)};
    case T::esc: return QList{chord(Qt::Key_Escape)};
    }
    return std::nullopt;
}

// Indexed by the numeric value of CodeShortcutType, so the order must follow the enum exactly. The
// array size is fixed by the count: a surplus name fails to compile, but a forgotten one leaves a
// null pointer at the end and shifts the names after the gap.
const char* const kTypeNames[kCodeShortcutTypeCount] = {
    "selectAll",
    "cut",
    "copy",
    "paste",
    "delete",
    "backspace",
    "undo",
    "redo",
    "lineSelect",
    "lineDelete",
    "lineDeleteForward",
    "lineDeleteBackward",
    "lineMoveUp",
    "lineMoveDown",
    "cursorMoveUp",
    "cursorMoveDown",
    "cursorMoveForward",
    "cursorMoveBackward",
    "cursorMoveLineStart",
    "cursorMoveLineEnd",
    "cursorMovePageStart",
    "cursorMovePageEnd",
    "cursorMovePageUp",
    "cursorMovePageDown",
    "cursorMoveWordBoundaryForward",
    "cursorMoveWordBoundaryBackward",
    "selectionExtendUp",
    "selectionExtendDown",
    "selectionExtendForward",
    "selectionExtendBackward",
    "selectionExtendLineStart",
    "selectionExtendLineEnd",
    "selectionExtendPageStart",
    "selectionExtendPageEnd",
    "selectionExtendWordBoundaryForward",
    "selectionExtendWordBoundaryBackward",
    "wordDeleteForward",
    "wordDeleteBackward",
    "indent",
    "outdent",
    "newLine",
    "transposeCharacters",
    "singleLineComment",
    "multiLineComment",
    "find",
    "findToggleMatchCase",
    "findToggleRegex",
    "replace",
    "save",
    "esc",
};

// Builds an intent that belongs to no host binding, hence the host index of -1. The meaning of the
// flag depends on the class: forward rather than backward, end rather than start, page down rather
// than up, or single-line rather than multi-line comment. Classes that use neither flag nor
// direction keep the defaults.
CodeShortcutIntent intent(C intentClass, bool flag = false,
                          AxisDirection direction = AxisDirection::up)
{
    return {intentClass, flag, direction, -1};
}

} // namespace

// Gives the qualified name, such as "CodeShortcutType.delete" for delete_; the C++ trailing
// underscore is left out of the name table. The type must be a real enum value, since it indexes
// the table directly.
QString toString(CodeShortcutType type)
{
    return QStringLiteral("CodeShortcutType.") + QLatin1String(kTypeNames[int(type)]);
}

// Reduces the different ways Qt can report one key press to a single chord, so that the shortcut
// tables need one entry for each combination. Host chords are matched against the same reduced
// form.
CodeKeyChord CodeKeyChord::fromEvent(const QKeyEvent& event)
{
    auto key = Qt::Key(event.key());
    // These two bits do not tell shortcuts apart, but they would spoil the match. On macOS, for
    // instance, Qt sets the keypad modifier on the arrow keys.
    Qt::KeyboardModifiers modifiers =
        event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Qt usually reports Shift+Tab as Backtab. Shift is set explicitly so that the result equals
    // the outdent chord whether or not the event carried it.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    } else if (key == Qt::Key_Enter) {
        key = Qt::Key_Return;
    } else if (key == Qt::Key_Question && (modifiers & Qt::ShiftModifier)) {
        key = Qt::Key_Slash;
    }
    return {key, modifiers};
}

std::optional<QList<CodeKeyChord>> DefaultCodeShortcutsActivatorsBuilder::build(
    CodeShortcutType type) const
{
    return m_macOS ? macChords(type) : otherChords(type);
}

// Names the types that are not core and lets everything else through, so a newly added type counts
// as core unless it is listed here. Moving the caret to a page edge is left out, but extending the
// selection to one stays in.
bool CodeEditorCoreShortcutsActivatorsBuilder::isCore(CodeShortcutType type)
{
    switch (type) {
    case T::lineSelect:
    case T::lineDelete:
    case T::lineDeleteForward:
    case T::lineDeleteBackward:
    case T::lineMoveUp:
    case T::lineMoveDown:
    case T::cursorMovePageStart:
    case T::cursorMovePageEnd:
    case T::singleLineComment:
    case T::multiLineComment:
    case T::find:
    case T::findToggleMatchCase:
    case T::findToggleRegex:
    case T::replace:
    case T::save: return false;
    default: return true;
    }
}

// Narrows the default chords to core types that are not disabled. A type turned away here gives
// nullopt, which buildShortcuts() skips, so its chords stay free for host bindings or for whoever
// handles unbound keys.
std::optional<QList<CodeKeyChord>> CodeEditorCoreShortcutsActivatorsBuilder::build(
    CodeShortcutType type) const
{
    if (!isCore(type) || m_disabled.contains(type))
        return std::nullopt;
    return m_defaults.build(type);
}

// Folds related types into one intent class and keeps the difference in the flag or the direction.
// Overrides are keyed by class, so one override of delete_ receives both Delete and Backspace and
// has to read the flag to tell them apart.
CodeShortcutIntent CodeShortcutIntent::forType(CodeShortcutType type)
{
    switch (type) {
    case T::selectAll: return intent(C::selectAll);
    case T::cut: return intent(C::cut);
    case T::copy: return intent(C::copy);
    case T::paste: return intent(C::paste);
    // The flag is true for deleting forward (Delete) and false for deleting backward (Backspace).
    case T::delete_: return intent(C::delete_, true);
    case T::backspace: return intent(C::delete_, false);
    case T::undo: return intent(C::undo);
    case T::redo: return intent(C::redo);
    case T::lineSelect: return intent(C::lineSelect);
    case T::lineDelete: return intent(C::lineDelete);
    case T::lineDeleteForward: return intent(C::lineDeleteDirection, true);
    case T::lineDeleteBackward: return intent(C::lineDeleteDirection, false);
    case T::lineMoveUp: return intent(C::lineMove, false, AxisDirection::up);
    case T::lineMoveDown: return intent(C::lineMove, false, AxisDirection::down);
    case T::cursorMoveUp: return intent(C::cursorMove, false, AxisDirection::up);
    case T::cursorMoveDown: return intent(C::cursorMove, false, AxisDirection::down);
    case T::cursorMoveForward: return intent(C::cursorMove, false, AxisDirection::right);
    case T::cursorMoveBackward: return intent(C::cursorMove, false, AxisDirection::left);
    case T::cursorMoveLineStart: return intent(C::cursorMoveLineEdge, false);
    case T::cursorMoveLineEnd: return intent(C::cursorMoveLineEdge, true);
    case T::cursorMovePageStart: return intent(C::cursorMoveDocEdge, false);
    case T::cursorMovePageEnd: return intent(C::cursorMoveDocEdge, true);
    case T::cursorMovePageUp: return intent(C::cursorMovePage, false);
    case T::cursorMovePageDown: return intent(C::cursorMovePage, true);
    case T::cursorMoveWordBoundaryForward: return intent(C::cursorMoveWordBoundary, true);
    case T::cursorMoveWordBoundaryBackward: return intent(C::cursorMoveWordBoundary, false);
    case T::selectionExtendUp: return intent(C::selectionExtend, false, AxisDirection::up);
    case T::selectionExtendDown: return intent(C::selectionExtend, false, AxisDirection::down);
    case T::selectionExtendForward: return intent(C::selectionExtend, false, AxisDirection::right);
    case T::selectionExtendBackward: return intent(C::selectionExtend, false, AxisDirection::left);
    case T::selectionExtendLineStart: return intent(C::selectionExtendLineEdge, false);
    case T::selectionExtendLineEnd: return intent(C::selectionExtendLineEdge, true);
    case T::selectionExtendPageStart: return intent(C::selectionExtendPageEdge, false);
    case T::selectionExtendPageEnd: return intent(C::selectionExtendPageEdge, true);
    case T::selectionExtendWordBoundaryForward: return intent(C::selectionExtendWordBoundary, true);
    case T::selectionExtendWordBoundaryBackward:
        return intent(C::selectionExtendWordBoundary, false);
    case T::wordDeleteForward: return intent(C::wordDeleteDirection, true);
    case T::wordDeleteBackward: return intent(C::wordDeleteDirection, false);
    case T::indent: return intent(C::indent);
    case T::outdent: return intent(C::outdent);
    case T::newLine: return intent(C::newLine);
    case T::transposeCharacters: return intent(C::transposeCharacters);
    // Here the flag selects the comment style: true for single-line, false for multi-line.
    case T::singleLineComment: return intent(C::comment, true);
    case T::multiLineComment: return intent(C::comment, false);
    case T::find: return intent(C::find);
    case T::findToggleMatchCase: return intent(C::findToggleMatchCase);
    case T::findToggleRegex: return intent(C::findToggleRegex);
    case T::replace: return intent(C::replace);
    case T::save: return intent(C::save);
    case T::esc: return intent(C::esc);
    }
    return {};
}

// Decides what a read-only editor refuses. Copying, caret movement, selection, find and save are
// not editing, and neither are host bindings, so they stay available. A new class that changes
// text must be added here, because the default is false.
bool CodeShortcutIntent::isEditing() const
{
    switch (intentClass) {
    case C::cut:
    case C::paste:
    case C::delete_:
    case C::undo:
    case C::redo:
    case C::lineDelete:
    case C::lineDeleteDirection:
    case C::lineMove:
    case C::indent:
    case C::outdent:
    case C::comment:
    case C::wordDeleteDirection:
    case C::newLine:
    case C::transposeCharacters:
    case C::replace: return true;
    default: return false;
    }
}

// Rebuilds the whole chord map. Entries are inserted in rising priority, because a later insertion
// wins for the same chord: first the built-in types in enum order, then the host bindings, and
// Space last.
void CodeShortcutHandler::buildShortcuts(const CodeShortcutsActivatorsBuilder& builder,
                                         QList<CodeEditorHostShortcutBinding> hostBindings)
{
    m_chords.clear();
    // Walks the enum by number, so its values must run without gaps from 0 to the count minus one.
    for (int i = 0; i < kCodeShortcutTypeCount; ++i) {
        const auto type = CodeShortcutType(i);
        const auto chords = builder.build(type);
        if (!chords || chords->isEmpty())
            continue;
        // When two types share a chord, the later type in the enum wins. In the non-macOS table
        // Ctrl+Delete is listed for both lineDeleteForward and wordDeleteForward, so with both
        // built it deletes a word.
        for (const CodeKeyChord& c : *chords)
            m_chords.insert(c.id(), CodeShortcutIntent::forType(type));
    }
    // Stored before the loop because the intents hold an index into m_hostBindings. The list must
    // not be reordered afterwards without rebuilding the map.
    m_hostBindings = std::move(hostBindings);
    for (int i = 0; i < m_hostBindings.size(); ++i) {
        // Replaces a built-in shortcut on the same chord. If two host bindings share a chord, the
        // one later in the list gets it.
        for (const CodeKeyChord& c : m_hostBindings[i].chords)
            m_chords.insert(c.id(), {C::host, false, AxisDirection::up, i});
    }
    // Inserted last, so plain Space keeps this intent even if a builder or the host bound it.
    // outcomeOf() reports it as not consumed, and handle() runs no controller command for it.
    // Space with modifiers is a separate chord and can still be bound.
    m_chords.insert(chord(Qt::Key_Space).id(), intent(C::doNothingAndStopPropagation));
}

std::optional<CodeShortcutIntent> CodeShortcutHandler::intentFor(const CodeKeyChord& c) const
{
    const auto found = m_chords.constFind(c.id());
    if (found == m_chords.constEnd())
        return std::nullopt;
    return *found;
}

// Tells whether anything could act on the intent. An override is checked first, so it also makes
// an editing intent available in a read-only editor.
bool CodeShortcutHandler::hasAction(const CodeShortcutIntent& intent) const
{
    if (m_overrides.contains(intent.intentClass))
        return true;
    if (intent.intentClass == C::host)
        return !m_hostBindings.isEmpty();
    // Read-only editors have no actions for editing intents.
    return !(m_readOnly && intent.isEditing());
}

// Judges an intent without running it; the order of the checks matters. No action gives unbound,
// Space is never consumed, an override is consumed even during composition, and only then do Esc
// and the composing state count.
CodeShortcutHandler::Outcome CodeShortcutHandler::outcomeOf(const CodeShortcutIntent& intent) const
{
    if (!hasAction(intent))
        return Outcome::unbound;
    if (intent.intentClass == C::doNothingAndStopPropagation)
        return Outcome::notConsumed;
    const bool composing = m_controller->isComposing();
    if (m_overrides.contains(intent.intentClass))
        return Outcome::consumed;
    // Esc is taken only when there is a selection to cancel and no composition is running. With
    // just a caret it is unbound, as if no shortcut existed.
    if (intent.intentClass == C::esc) {
        // A disabled action leaves the key to everyone else.
        if (composing || m_controller->selection().isCollapsed())
            return Outcome::unbound;
        return Outcome::consumed;
    }
    // While an input method is composing, a matched chord is still recognised but not consumed;
    // runIntent() holds the command back in that case.
    return composing ? Outcome::notConsumed : Outcome::consumed;
}

// Answers what handle() would return for the same event and state, without running anything.
CodeShortcutHandler::Outcome CodeShortcutHandler::resolve(const QKeyEvent& event) const
{
    const auto found = intentFor(CodeKeyChord::fromEvent(event));
    return found ? outcomeOf(*found) : Outcome::unbound;
}

// Looks up the event, fixes the outcome and then runs at most one action: an override if the class
// has one, otherwise the host callback, otherwise the controller command.
CodeShortcutHandler::Outcome CodeShortcutHandler::handle(const QKeyEvent& event)
{
    const auto found = intentFor(CodeKeyChord::fromEvent(event));
    if (!found)
        return Outcome::unbound;
    // Taken before the action runs, since the action may change the state it depends on. Esc
    // cancels the selection, and judged afterwards the same key would come out as unbound.
    const Outcome outcome = outcomeOf(*found);
    if (outcome == Outcome::unbound)
        return outcome;
    // An override replaces the built-in behaviour entirely. It gets the whole intent, so it can
    // read the flag, the direction or the host index.
    if (const auto override = m_overrides.constFind(found->intentClass);
        override != m_overrides.constEnd()) {
        (*override)(*found);
        return outcome;
    }
    if (found->intentClass == C::host) {
        // A binding without a callback runs nothing, yet its chord still returns the outcome
        // computed above.
        if (found->hostIndex >= 0 && found->hostIndex < m_hostBindings.size() &&
            m_hostBindings[found->hostIndex].callback)
            m_hostBindings[found->hostIndex].callback();
        return outcome;
    }
    if (found->intentClass != C::doNothingAndStopPropagation)
        runIntent(*found);
    return outcome;
}

// Carries out a built-in intent on the controller. Overrides and host callbacks have already been
// dealt with by handle(), so neither is looked at here.
void CodeShortcutHandler::runIntent(const CodeShortcutIntent& intent)
{
    // Through handle() this case is already stopped by hasAction(); the check keeps the read-only
    // rule inside this method as well.
    if (intent.isEditing() && m_readOnly)
        return;
    // This check is needed: handle() also calls here when composition made the outcome not
    // consumed, and without it the command would act on text that is still being composed.
    if (m_controller->isComposing())
        return;
    CodeLineEditingController& c = *m_controller;
    switch (intent.intentClass) {
    case C::selectAll: c.selectAll(); break;
    case C::cut: c.cut(); break;
    case C::copy: c.copy(); break;
    case C::paste: c.paste(); break;
    case C::delete_:
        if (intent.flag)
            c.deleteForward();
        else
            c.deleteBackward();
        // Called after the deletion, so the callback sees the changed text. It fires for Delete
        // and Backspace, but not for cut or for word and line deletion.
        if (m_onKeyDelete)
            m_onKeyDelete();
        break;
    case C::undo: c.undo(); break;
    case C::redo: c.redo(); break;
    // Base and extent are passed in selection order, so for a selection made upwards the first
    // index is the larger one.
    case C::lineSelect: c.selectLines(c.selection().baseIndex, c.selection().extentIndex); break;
    case C::lineDelete: c.deleteSelectionLines(); break;
    case C::lineDeleteDirection:
        if (intent.flag)
            c.deleteLineForward();
        else
            c.deleteLineBackward();
        break;
    case C::lineMove:
        // CodeShortcutIntent::forType() gives this class only up or down, so everything other than
        // up means down.
        if (intent.direction == AxisDirection::up)
            c.moveSelectionLinesUp();
        else
            c.moveSelectionLinesDown();
        break;
    case C::cursorMove: c.moveCursor(intent.direction); break;
    case C::cursorMoveLineEdge:
        if (intent.flag)
            c.moveCursorToLineEnd();
        else
            c.moveCursorToLineStart();
        break;
    case C::cursorMoveDocEdge:
        if (intent.flag)
            c.moveCursorToPageEnd();
        else
            c.moveCursorToPageStart();
        break;
    case C::cursorMovePage:
        if (intent.flag)
            c.moveCursorToPageDown();
        else
            c.moveCursorToPageUp();
        break;
    case C::cursorMoveWordBoundary:
        if (intent.flag)
            c.moveCursorToWordBoundaryForward();
        else
            c.moveCursorToWordBoundaryBackward();
        break;
    case C::selectionExtend: c.extendSelection(intent.direction); break;
    case C::selectionExtendLineEdge:
        if (intent.flag)
            c.extendSelectionToLineEnd();
        else
            c.extendSelectionToLineStart();
        break;
    case C::selectionExtendPageEdge:
        if (intent.flag)
            c.extendSelectionToPageEnd();
        else
            c.extendSelectionToPageStart();
        break;
    case C::selectionExtendWordBoundary:
        if (intent.flag)
            c.extendSelectionToWordBoundaryForward();
        else
            c.extendSelectionToWordBoundaryBackward();
        break;
    case C::wordDeleteDirection:
        if (intent.flag)
            c.deleteWordForward();
        else
            c.deleteWordBackward();
        break;
    case C::indent: c.applyIndent(); break;
    case C::outdent: c.applyOutdent(); break;
    case C::newLine: c.applyNewLine(); break;
    case C::transposeCharacters: c.transposeCharacters(); break;
    // Reached only with a real selection, because outcomeOf() reports Esc as unbound when the
    // selection is collapsed.
    case C::esc: c.cancelSelection(); break;
    // The controller gets no call for these. Comment, find, replace and save take effect through
    // an override of their class, host intents are run by handle(), and Space is filtered out
    // there.
    case C::comment:
    case C::find:
    case C::findToggleMatchCase:
    case C::findToggleRegex:
    case C::replace:
    case C::save:
    case C::host:
    case C::doNothingAndStopPropagation: break;
    }
}

} // namespace mirt::engine
