#pragma once

#include <QString>
#include <QVariantMap>

class QAction;

// The key equivalent of a native menu item: a one-character key text and a modifier mask with
// the platform's flags for Command (1 << 20), Option (1 << 19), Control (1 << 18) and Shift
// (1 << 17). The item shows it as a label after a tab in its text, never as a Qt shortcut: the
// application's own key layers already run the chord, and a shortcut would run it twice.
class MenuKeyEquivalent final {
public:
    static constexpr quint64 kCommandFlag = quint64(1) << 20;
    static constexpr quint64 kOptionFlag = quint64(1) << 19;
    static constexpr quint64 kControlFlag = quint64(1) << 18;
    static constexpr quint64 kShiftFlag = quint64(1) << 17;
    // U+F704 is F1, up to U+F70F for F12.
    static constexpr char16_t kFirstFunctionKey = 0xF704;

    // The key-equivalent text of a token from "syncMenu": F1 to F12 (any case, "F05" and "F+5"
    // too) as the function-key characters, "space" as a blank, one user-perceived character
    // unchanged; the empty text for anything else.
    [[nodiscard]] static QString macKeyEquivalentString(const QString& token);
    // The mask of a key map: each of "command", "control", "option" and "shift" that is a
    // bool and true adds its flag.
    [[nodiscard]] static quint64 modifierMask(const QVariantMap& keyMap);

    // Sets the item's key equivalent from a key map; an empty map or a "key" that is missing,
    // not a text, empty or not convertible clears it.
    static void apply(QAction& item, const QVariantMap& keyMap);
    static void set(QAction& item, const QString& key, quint64 mask);
    static void clear(QAction& item);
    [[nodiscard]] static QString key(const QAction& item);
    [[nodiscard]] static quint64 mask(const QAction& item);

    // The title without the label; setting it keeps the label.
    [[nodiscard]] static QString title(const QAction& item);
    static void setTitle(QAction& item, const QString& title);

    // How a key equivalent reads in the item here ("Ctrl+,", "Ctrl+Shift+F5"); empty for none.
    [[nodiscard]] static QString label(const QString& key, quint64 mask);
};
