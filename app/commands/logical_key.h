#pragma once

#include <QString>
#include <Qt>
#include <optional>

class QKeyEvent;

namespace mirt::commands {

// A key by its meaning under the active layout, as chords name it: the unshifted key of a
// shifted symbol (Shift+1 is the 1 key), Tab for Backtab, Return for the keypad's Enter.
// Letters are upper case, as Qt reports them. Compared and hashed by value.
class LogicalKey final {
public:
    [[nodiscard]] static LogicalKey letter(char upperOrLower);
    [[nodiscard]] static LogicalKey digit(int value);
    // F1 to F24.
    [[nodiscard]] static LogicalKey function(int number);
    [[nodiscard]] static LogicalKey fromQt(Qt::Key key) { return LogicalKey(key); }

    // The key that a press stands for; none for modifier keys, keypad digits and operators,
    // and unknown keys. Shifted symbols of the main keyboard map back to their base key only
    // while Shift is held.
    [[nodiscard]] static std::optional<LogicalKey> fromKeyEvent(const QKeyEvent& event);
    [[nodiscard]] static std::optional<LogicalKey> fromQtKey(int key,
                                                             Qt::KeyboardModifiers modifiers);
    // Control, Shift, Alt, Meta/Super and the like.
    [[nodiscard]] static bool isModifierKey(int key);

    [[nodiscard]] Qt::Key qtKey() const { return m_key; }
    [[nodiscard]] bool isLetter() const { return m_key >= Qt::Key_A && m_key <= Qt::Key_Z; }
    [[nodiscard]] bool isDigit() const { return m_key >= Qt::Key_0 && m_key <= Qt::Key_9; }
    // 1 to 24 for F1 to F24, else 0.
    [[nodiscard]] int functionNumber() const;
    // The character of a letter, digit or punctuation key (letters upper case); null else.
    [[nodiscard]] QChar character() const;
    // The key's own name in Qt's portable text ("Home", "PgUp", "-", "F13").
    [[nodiscard]] QString portableLabel() const;

    bool operator==(const LogicalKey&) const = default;

private:
    explicit LogicalKey(Qt::Key key) : m_key(key) {}

    Qt::Key m_key;
};

} // namespace mirt::commands
