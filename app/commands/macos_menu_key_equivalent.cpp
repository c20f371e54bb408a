/*
 * Translates a parsed chord into the key token and modifier flags of a native menu item. Text goes
 * through the chord parser first, while an activator that is already parsed enters one step later.
 */
#include "commands/macos_menu_key_equivalent.h"

#include "commands/chord_parser.h"

#include <nlohmann/json.hpp>

namespace mirt::commands {

namespace {

QString mainKeyToken(const LogicalKey& key)
{
    if (key.isLetter() || key.isDigit())
        return QString(key.character().toLower());
    // F13 to F24 skip this branch and reach the label below, which gives them the same form, such
    // as "F13".
    if (const int number = key.functionNumber(); number > 0 && number <= 12)
        return QStringLiteral("F%1").arg(number);
    // Space, Tab, Return and Escape need fixed words because Qt's own labels differ: Escape would
    // read "Esc" and Return would read "Return".
    switch (key.qtKey()) {
    case Qt::Key_Comma:
        return QStringLiteral(",");
    case Qt::Key_Period:
        return QStringLiteral(".");
    case Qt::Key_Space:
        return QStringLiteral("space");
    case Qt::Key_Tab:
        return QStringLiteral("tab");
    case Qt::Key_Return:
        return QStringLiteral("enter");
    case Qt::Key_Escape:
        return QStringLiteral("escape");
    default:
        break;
    }
    // The keyboard's own label: single characters in lower case, names unchanged.
    const QString label = key.character().isNull() ? key.portableLabel() : QString(key.character());
    // A length of one marks a character, while a name such as "PgUp" keeps its capitals.
    return label.size() == 1 ? label.toLower() : label;
}

} // namespace

std::optional<MacosMenuKeyEquivalent>
MacosMenuKeyEquivalent::fromChord(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const auto activator = ChordParser::tryParse(*text, ChordPlatform::macOS);
    if (!activator)
        return std::nullopt;
    return fromActivator(*activator);
}

MacosMenuKeyEquivalent MacosMenuKeyEquivalent::fromActivator(const ChordActivator& activator)
{
    // The values are matched by position, so they must follow the order of the struct's members:
    // Meta becomes command and Alt becomes option. Command with the comma key gives "," with only
    // `command` set.
    return {mainKeyToken(activator.key), activator.meta, activator.control, activator.alt,
            activator.shift};
}

QString MacosMenuKeyEquivalent::toJsonText() const
{
    // The ordered type keeps insertion order; the plain JSON type would sort the names and put
    // "command" before "key".
    nlohmann::ordered_json json;
    json["key"] = key.toStdString();
    json["command"] = command;
    json["control"] = control;
    json["option"] = option;
    json["shift"] = shift;
    return QString::fromStdString(json.dump());
}

} // namespace mirt::commands
