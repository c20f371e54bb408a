/*
 * Reduces Qt key codes to the small set of keys that chords can name, and turns such a key back
 * into a character or label. A press passes through a fixed sequence: aliases first, then the
 * keypad filter, then the undoing of Shift, and last the list of known keys. A key that fails a
 * step yields no value instead of a guess.
 */
#include "commands/logical_key.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace mirt::commands {

namespace {

// The base key of each symbol that Shift makes on the main keyboard.
std::optional<Qt::Key> unshifted(int key)
{
    // The pairs follow the US layout, such as Shift+2 giving @. A symbol without an entry is left
    // for the caller to judge by its own code.
    switch (key) {
    case Qt::Key_Exclam:
        return Qt::Key_1;
    case Qt::Key_At:
        return Qt::Key_2;
    case Qt::Key_NumberSign:
        return Qt::Key_3;
    case Qt::Key_Dollar:
        return Qt::Key_4;
    case Qt::Key_Percent:
        return Qt::Key_5;
    case Qt::Key_AsciiCircum:
        return Qt::Key_6;
    case Qt::Key_Ampersand:
        return Qt::Key_7;
    case Qt::Key_Asterisk:
        return Qt::Key_8;
    case Qt::Key_ParenLeft:
        return Qt::Key_9;
    case Qt::Key_ParenRight:
        return Qt::Key_0;
    case Qt::Key_Underscore:
        return Qt::Key_Minus;
    case Qt::Key_Plus:
        return Qt::Key_Equal;
    case Qt::Key_BraceLeft:
        return Qt::Key_BracketLeft;
    case Qt::Key_BraceRight:
        return Qt::Key_BracketRight;
    case Qt::Key_Bar:
        return Qt::Key_Backslash;
    case Qt::Key_Colon:
        return Qt::Key_Semicolon;
    case Qt::Key_QuoteDbl:
        return Qt::Key_Apostrophe;
    case Qt::Key_Less:
        return Qt::Key_Comma;
    case Qt::Key_Greater:
        return Qt::Key_Period;
    case Qt::Key_Question:
        return Qt::Key_Slash;
    case Qt::Key_AsciiTilde:
        return Qt::Key_QuoteLeft;
    default:
        return std::nullopt;
    }
}

bool isKnownKey(int key)
{
    // Qt numbers letters, digits and function keys consecutively, so ranges suffice here; the
    // remaining keys are listed one by one. Shifted symbols are left out on purpose of the rule:
    // "!" without Shift is no known key.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
        (key >= Qt::Key_F1 && key <= Qt::Key_F24))
        return true;
    switch (key) {
    case Qt::Key_Comma:
    case Qt::Key_Period:
    case Qt::Key_Minus:
    case Qt::Key_Equal:
    case Qt::Key_Slash:
    case Qt::Key_Backslash:
    case Qt::Key_Semicolon:
    case Qt::Key_Apostrophe:
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
    case Qt::Key_QuoteLeft:
    case Qt::Key_Space:
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
        return true;
    default:
        return false;
    }
}

} // namespace

LogicalKey LogicalKey::letter(char upperOrLower)
{
    // Works by offset from A: 'c' becomes 'C', which is 2 past 'A', giving Key_C. The argument
    // must be an ASCII letter.
    return LogicalKey(Qt::Key(Qt::Key_A + (QChar::toUpper(char32_t(upperOrLower)) - U'A')));
}

LogicalKey LogicalKey::digit(int value)
{
    // The value must lie between 0 and 9, since it is added to the code of the 0 key unchecked.
    return LogicalKey(Qt::Key(Qt::Key_0 + value));
}

LogicalKey LogicalKey::function(int number)
{
    // Function numbers start at 1, hence the subtraction: 5 gives Key_F1 + 4, which is Key_F5.
    return LogicalKey(Qt::Key(Qt::Key_F1 + number - 1));
}

bool LogicalKey::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

std::optional<LogicalKey> LogicalKey::fromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Qt reports Shift+Tab as Backtab. Only the key is mapped here; Shift remains in the event's
    // modifiers for the caller to read.
    if (key == Qt::Key_Backtab)
        return LogicalKey(Qt::Key_Tab);
    // Has to come before the keypad check, which would otherwise reject the keypad's Enter.
    if (key == Qt::Key_Enter)
        return LogicalKey(Qt::Key_Return);
    if (modifiers & Qt::KeypadModifier) {
        // Keypad digits and operators are keys of their own; its arrows and Home/End are not.
        if (!(key >= Qt::Key_Home && key <= Qt::Key_PageDown) && key != Qt::Key_Delete &&
            key != Qt::Key_Insert)
            return std::nullopt;
    }
    // Shifted letters and named keys have no entry in the table and go on to the check below, so
    // Shift+A stays A.
    if (modifiers & Qt::ShiftModifier) {
        if (const auto base = unshifted(key))
            return LogicalKey(*base);
    }
    if (!isKnownKey(key))
        return std::nullopt;
    return LogicalKey(Qt::Key(key));
}

std::optional<LogicalKey> LogicalKey::fromKeyEvent(const QKeyEvent& event)
{
    return fromQtKey(event.key(), event.modifiers());
}

int LogicalKey::functionNumber() const
{
    // F1 is offset 0, so one is added: F13 gives 13.
    return m_key >= Qt::Key_F1 && m_key <= Qt::Key_F24 ? int(m_key - Qt::Key_F1) + 1 : 0;
}

QChar LogicalKey::character() const
{
    // Qt's codes for printable ASCII keys equal their characters. The range starts above 0x20, so
    // Space has no character, and named keys such as Home lie far beyond it.
    if (m_key >= 0x21 && m_key <= 0x7e)
        return QChar(char16_t(m_key));
    return {};
}

QString LogicalKey::portableLabel() const
{
    // Portable text is not translated, so the label is the same in every interface language.
    return QKeySequence(m_key).toString(QKeySequence::PortableText);
}

} // namespace mirt::commands
