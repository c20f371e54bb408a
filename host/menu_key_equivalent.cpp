/*
 * Turns key maps into a key text and modifier mask, keeps them with the plain title as dynamic
 * properties on the action, and rebuilds the visible text from those properties. Applying a map
 * converts the token and the flags, then goes through the same setter that clearing uses with an
 * empty key. Since the text is derived, title and key changes should go through these methods:
 * text set directly on the action is overwritten by the next refresh once a title is stored.
 */
#include "menu_key_equivalent.h"

#include <QAction>
#include <QKeySequence>
#include <QTextBoundaryFinder>
#include <optional>

namespace {

constexpr const char* kKeyProperty = "keyEquivalent";
constexpr const char* kMaskProperty = "keyEquivalentModifierMask";
constexpr const char* kTitleProperty = "menuTitle";

// An optional "+" or "-" and then decimal digits only; none when anything else is there or
// the number is far outside any function key.
std::optional<qint64> parseWholeNumber(QStringView text)
{
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        at = 1;
    }
    // A lone sign leaves no digits and is refused. At most 18 digits keeps the value below 10^18,
    // which fits a qint64, so the sum below can't overflow.
    if (at >= text.size() || text.size() - at > 18)
        return std::nullopt;
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

bool isOneGrapheme(const QString& text)
{
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    // The first boundary after the start must be the end of the text: "e" plus a combining accent
    // passes with two code units, "ab" stops after one.
    return finder.toNextBoundary() == text.size();
}

bool isBoolTrue(const QVariant& value)
{
    // The type is checked first because toBool would also accept a number 1 or the text "true".
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void refreshText(QAction& item)
{
    const QString shown = MenuKeyEquivalent::label(MenuKeyEquivalent::key(item),
                                                   MenuKeyEquivalent::mask(item));
    const QString title = MenuKeyEquivalent::title(item);
    item.setText(shown.isEmpty() ? title : title + QLatin1Char('\t') + shown);
}

} // namespace

QString MenuKeyEquivalent::macKeyEquivalentString(const QString& token)
{
    const QString upper = token.toUpper();
    if (upper.startsWith(QLatin1Char('F')) && upper.size() > 1) {
        // "F5" gives 0xF704 + 5 - 1 = 0xF708. "F13" is out of range and fails the later tests too,
        // while a bare "F" skips this branch and counts as an ordinary character.
        if (const auto n = parseWholeNumber(QStringView(upper).mid(1)); n && *n >= 1 && *n <= 12)
            return QString(QChar(char16_t(kFirstFunctionKey + *n - 1)));
    }
    if (token == QLatin1String("space"))
        return QStringLiteral(" ");
    if (isOneGrapheme(token))
        return token;
    return {};
}

quint64 MenuKeyEquivalent::modifierMask(const QVariantMap& keyMap)
{
    quint64 mask = 0;
    if (isBoolTrue(keyMap.value(QStringLiteral("command"))))
        mask |= kCommandFlag;
    if (isBoolTrue(keyMap.value(QStringLiteral("control"))))
        mask |= kControlFlag;
    if (isBoolTrue(keyMap.value(QStringLiteral("option"))))
        mask |= kOptionFlag;
    if (isBoolTrue(keyMap.value(QStringLiteral("shift"))))
        mask |= kShiftFlag;
    return mask;
}

void MenuKeyEquivalent::apply(QAction& item, const QVariantMap& keyMap)
{
    const QVariant key = keyMap.value(QStringLiteral("key"));
    // Clearing, rather than leaving the item alone, keeps a previous key from lingering when the
    // new map has none.
    if (keyMap.isEmpty() || key.typeId() != QMetaType::QString || key.toString().isEmpty()) {
        clear(item);
        return;
    }
    const QString converted = macKeyEquivalentString(key.toString());
    if (converted.isEmpty()) {
        clear(item);
        return;
    }
    set(item, converted, modifierMask(keyMap));
}

void MenuKeyEquivalent::set(QAction& item, const QString& key, quint64 mask)
{
    // The title is captured once, before a label is first appended, and cut at the tab; later
    // calls keep the stored one, so labels never pile up.
    if (!item.property(kTitleProperty).isValid())
        item.setProperty(kTitleProperty, item.text().section(QLatin1Char('\t'), 0, 0));
    item.setProperty(kKeyProperty, key);
    item.setProperty(kMaskProperty, mask);
    refreshText(item);
}

void MenuKeyEquivalent::clear(QAction& item)
{
    set(item, QString(), 0);
}

QString MenuKeyEquivalent::key(const QAction& item)
{
    return item.property(kKeyProperty).toString();
}

quint64 MenuKeyEquivalent::mask(const QAction& item)
{
    return item.property(kMaskProperty).toULongLong();
}

QString MenuKeyEquivalent::title(const QAction& item)
{
    const QVariant stored = item.property(kTitleProperty);
    // Until a key or title has been set, the title is read from the item's text.
    return stored.isValid() ? stored.toString() : item.text().section(QLatin1Char('\t'), 0, 0);
}

void MenuKeyEquivalent::setTitle(QAction& item, const QString& title)
{
    item.setProperty(kTitleProperty, title);
    refreshText(item);
}

QString MenuKeyEquivalent::label(const QString& key, quint64 mask)
{
    if (key.isEmpty())
        return {};
    int qtKey = 0;
    const char16_t first = key.at(0).unicode();
    // Function-key characters must be tested before the general case, which would take them as
    // plain code points. 0xF708 is 4 past the first, giving Key_F5.
    if (key.size() == 1 && first >= kFirstFunctionKey && first < kFirstFunctionKey + 12)
        qtKey = Qt::Key_F1 + (first - kFirstFunctionKey);
    else if (key == QLatin1String(" "))
        qtKey = Qt::Key_Space;
    else if (const QString upper = key.toUpper(); upper.size() == 1)
        // Qt's key codes of printable keys are the upper-case characters' code points.
        qtKey = upper.at(0).unicode();
    // A key whose upper-case form isn't one code unit, such as "ß" becoming "SS", gets no label,
    // though it stays stored on the item.
    if (qtKey == 0)
        return {};
    // Here Command is the Control key, as chords with "mod" are.
    Qt::KeyboardModifiers modifiers;
    // A mask with both flags reads as a single Ctrl.
    if (mask & (kCommandFlag | kControlFlag))
        modifiers |= Qt::ControlModifier;
    if (mask & kOptionFlag)
        modifiers |= Qt::AltModifier;
    if (mask & kShiftFlag)
        modifiers |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(qtKey)))
        .toString(QKeySequence::NativeText);
}
