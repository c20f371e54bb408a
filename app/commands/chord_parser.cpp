/*
 * Reads chord text into an activator and, in the other direction, records key presses as chord
 * text. tryParse normalizes the text, takes the last token as the main key and folds the others
 * into flags; chordFromKeyDownEvent collects its words in a fixed order and appends the main key.
 * Both directions rely on kNamedKeys and punctuationKey, so an entry changed there affects reading
 * and recording alike. Letters, digits and function keys are handled by separate code on each
 * side, which must be kept in step.
 */
#include "commands/chord_parser.h"

#include "platform/logging.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QStringList>

MIRT_LOGGING_CATEGORY(lcChordParser, "mirt.commands.ChordParser")

namespace mirt::commands {

namespace {

enum class Modifier { control, shift, alt, meta };

// Expects a lower-case token without blanks, as tryParse prepares it. Off macOS "mod" and "ctrl"
// give the same modifier, while on macOS "mod" equals "cmd".
std::optional<Modifier> modifierOf(const QString& token, ChordPlatform platform)
{
    if (token == u"mod")
        return platform == ChordPlatform::macOS ? Modifier::meta : Modifier::control;
    if (token == u"meta" || token == u"cmd")
        return Modifier::meta;
    if (token == u"ctrl" || token == u"control")
        return Modifier::control;
    if (token == u"shift")
        return Modifier::shift;
    if (token == u"alt" || token == u"option")
        return Modifier::alt;
    return std::nullopt;
}

// The eleven punctuation tokens and their keys.
std::optional<Qt::Key> punctuationKey(QChar c)
{
    switch (c.unicode()) {
    case u',':
        return Qt::Key_Comma;
    case u'.':
        return Qt::Key_Period;
    case u'-':
        return Qt::Key_Minus;
    case u'=':
        return Qt::Key_Equal;
    case u'/':
        return Qt::Key_Slash;
    case u'\\':
        return Qt::Key_Backslash;
    case u';':
        return Qt::Key_Semicolon;
    case u'\'':
        return Qt::Key_Apostrophe;
    case u'[':
        return Qt::Key_BracketLeft;
    case u']':
        return Qt::Key_BracketRight;
    case u'`':
        return Qt::Key_QuoteLeft;
    default:
        return std::nullopt;
    }
}

struct NamedKey {
    const char16_t* name;
    Qt::Key key;
};

// Searched by name when parsing and by key when recording, so names and keys must both stay
// unique. Names are lower case because the text is lowered before the lookup.
constexpr NamedKey kNamedKeys[] = {
    {u"space", Qt::Key_Space},
    {u"tab", Qt::Key_Tab},
    {u"enter", Qt::Key_Return},
    {u"escape", Qt::Key_Escape},
    {u"backspace", Qt::Key_Backspace},
    {u"delete", Qt::Key_Delete},
    {u"up", Qt::Key_Up},
    {u"down", Qt::Key_Down},
    {u"left", Qt::Key_Left},
    {u"right", Qt::Key_Right},
};

std::optional<LogicalKey> mainKeyOf(const QString& token)
{
    if (token.size() == 1) {
        const QChar c = token.front();
        if (c >= u'a' && c <= u'z')
            return LogicalKey::letter(char(c.unicode()));
        if (c >= u'0' && c <= u'9')
            return LogicalKey::digit(c.unicode() - u'0');
        if (const auto key = punctuationKey(c))
            return LogicalKey::fromQt(*key);
        return std::nullopt;
    }
    // Compiled once and kept for later calls. The pattern admits one or two digits and the range
    // check does the rest: "f5" and "f05" both give 5, while "f0" and "f13" match but are turned
    // down.
    static const QRegularExpression functionPattern(QStringLiteral("^f([0-9]{1,2})$"));
    if (const auto match = functionPattern.match(token); match.hasMatch()) {
        const int number = match.captured(1).toInt();
        if (number < 1 || number > 12)
            return std::nullopt;
        return LogicalKey::function(number);
    }
    for (const NamedKey& named : kNamedKeys) {
        if (token == QStringView(named.name))
            return LogicalKey::fromQt(named.key);
    }
    return std::nullopt;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The recorded token of a main key; none for keys a chord text cannot name.
std::optional<QString> mainTokenOf(const LogicalKey& key)
{
    if (key.isLetter() || key.isDigit())
        return QString(key.character().toLower());
    // Keeps to the same limit of 12 as mainKeyOf, so that no function key is recorded that could
    // not be parsed again.
    if (const int number = key.functionNumber(); number > 0)
        return number <= 12 ? std::optional(QStringLiteral("f%1").arg(number)) : std::nullopt;
    // The character must also be one of the punctuation tokens; any other falls through to the
    // named keys, which is how a key such as Space can still get its word.
    if (const QChar c = key.character(); !c.isNull() && punctuationKey(c))
        return QString(c);
    for (const NamedKey& named : kNamedKeys) {
        if (named.key == key.qtKey())
            return QString::fromUtf16(named.name);
    }
    return std::nullopt;
}

} // namespace

std::optional<ChordActivator> ChordParser::tryParse(const QString& text, ChordPlatform platform)
{
    const QString normalized = text.trimmed().toLower();
    if (normalized.isEmpty())
        return std::nullopt;
    QStringList tokens;
    // Empty pieces are dropped, so "mod++k" reads as "mod+k", and a text of plus signs only leaves
    // no tokens. The plus sign can therefore not be a main key.
    for (const QString& piece : normalized.split(QLatin1Char('+'))) {
        const QString token = piece.trimmed();
        if (!token.isEmpty())
            tokens << token;
    }
    if (tokens.isEmpty()) {
        qCWarning(lcChordParser).noquote()
            << QStringLiteral("ChordParser: no tokens in ") + quoted(text);
        return std::nullopt;
    }
    // Position alone makes the last token the main key. A modifier-only preview such as
    // "mod+shift" fails here, because "shift" is not a main key.
    const QString mainToken = tokens.takeLast();
    const auto key = mainKeyOf(mainToken);
    if (!key) {
        qCWarning(lcChordParser).noquote() << QStringLiteral("ChordParser: unknown main key ") +
                                                  quoted(mainToken) + QStringLiteral(" in ") +
                                                  quoted(text);
        return std::nullopt;
    }
    ChordActivator activator;
    activator.key = *key;
    // Modifiers may come in any order and may repeat, since each only sets its flag. One unknown
    // token rejects the whole chord instead of yielding a chord with fewer modifiers.
    for (const QString& token : tokens) {
        const auto modifier = modifierOf(token, platform);
        if (!modifier) {
            qCWarning(lcChordParser).noquote() << QStringLiteral("ChordParser: unknown modifier ") +
                                                      quoted(token) + QStringLiteral(" in ") +
                                                      quoted(text);
            return std::nullopt;
        }
        switch (*modifier) {
        case Modifier::control:
            activator.control = true;
            break;
        case Modifier::shift:
            activator.shift = true;
            break;
        case Modifier::alt:
            activator.alt = true;
            break;
        case Modifier::meta:
            activator.meta = true;
            break;
        }
    }
    return activator;
}

std::optional<QString> ChordParser::chordFromKeyDownEvent(const QKeyEvent& event,
                                                          ChordPlatform platform)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    const int key = event.key();
    // Qt's Control is Command on macOS, and its Meta is Control there (Super elsewhere).
    bool qtControl = mods.testFlag(Qt::ControlModifier) || key == Qt::Key_Control;
    // The pressed key is tested as well as the flags, so that pressing a modifier by itself
    // already counts as holding it.
    bool qtMeta = mods.testFlag(Qt::MetaModifier) || key == Qt::Key_Meta ||
                  key == Qt::Key_Super_L || key == Qt::Key_Super_R;
    const bool shift =
        mods.testFlag(Qt::ShiftModifier) || key == Qt::Key_Shift || key == Qt::Key_Backtab;
    const bool alt = mods.testFlag(Qt::AltModifier) || key == Qt::Key_Alt;

    QStringList words;
    if (platform == ChordPlatform::macOS) {
        const bool command = qtControl;
        const bool control = qtMeta;
        // The recorded text carries one of the two words, and Command wins when both keys are
        // held.
        if (command)
            words << QStringLiteral("mod");
        else if (control)
            words << QStringLiteral("ctrl");
    } else {
        // Returning before any word is collected means that Super pressed by itself gives no
        // preview either.
        if (qtMeta)
            return std::nullopt;
        if (qtControl)
            words << QStringLiteral("mod");
    }
    if (shift)
        words << QStringLiteral("shift");
    if (alt)
        words << QStringLiteral("alt");

    // Without a usable main key the words collected so far are the answer: Alt pressed while Shift
    // is held gives "shift+alt". With no words either, there is nothing to record.
    if (LogicalKey::isModifierKey(key) || key == 0 || key == Qt::Key_unknown) {
        if (words.isEmpty())
            return std::nullopt;
        return words.join(QLatin1Char('+'));
    }
    const auto logical = LogicalKey::fromKeyEvent(event);
    if (!logical)
        return std::nullopt;
    // A main key without a token discards the modifiers too; returning them would look like a
    // preview with no main key held.
    const auto token = mainTokenOf(*logical);
    if (!token)
        return std::nullopt;
    words << *token;
    return words.join(QLatin1Char('+'));
}

} // namespace mirt::commands
