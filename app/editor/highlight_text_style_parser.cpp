/*
 * Turns YAML text into a HighlightTextStyleConfig. parseFromFile only reads the bytes and hands
 * them to parseFromString, which takes the two sizes, matches each key under highlights to a node
 * kind and lets parseEntry build the style. Damage inside a theme is tolerated: a value of the
 * wrong type counts as not given, and an unknown kind or an entry with nothing usable is skipped.
 * Only a file that can't be read, a failing YAML load or a root that is not a mapping ends in an
 * exception.
 */
#include "editor/highlight_text_style_parser.h"

#include "editor/markdown_text_format.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <stdexcept>
#include <vesko/yaml/bounded_yaml.h>
#include <yaml-cpp/yaml.h>

namespace mirt::editor {

namespace {

// Both the kind names and the theme's keys pass through here, so code_block, codeBlock and
// CODEBLOCK all meet as codeblock.
QString themeKindKey(QString name)
{
    return name.remove(u'_').toLower();
}

// The table is built on the first call and lives until the program ends, so iterators from
// separate calls belong to the same hash and may be compared.
const QHash<QString, int>& kindsByThemeKey()
{
    static const QHash<QString, int> kinds = [] {
        QHash<QString, int> result;
        for (int number = 0; number < core_bridge::kMdNodeTypeCount; ++number)
            result.insert(themeKindKey(core_bridge::mdNodeTypeName(core_bridge::MdNodeType(number))),
                          number);
        return result;
    }();
    return kinds;
}

QString scalarText(const YAML::Node& node)
{
    return QString::fromStdString(node.Scalar());
}

// A plain (unquoted) scalar that reads as an integer; quoted scalars carry the tag "!".
std::optional<qint64> plainInteger(const YAML::Node& node)
{
    // A lookup of a missing key gives an undefined node, on which IsScalar would throw, so
    // IsDefined has to be tested first.
    if (!node.IsDefined() || !node.IsScalar() || node.Tag() == "!")
        return std::nullopt;
    bool ok = false;
    const QString text = scalarText(node).trimmed();
    qint64 value = text.toLongLong(&ok, 10);
    // The base 10 attempt rejects a 0x prefix, so hex is tried second, with the prefix cut off:
    // 0x1F is read as 1F and gives 31. A leading zero does not mean octal; 010 is 10.
    if (!ok && (text.startsWith(u"0x") || text.startsWith(u"0X")))
        value = text.mid(2).toLongLong(&ok, 16);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> plainNumber(const YAML::Node& node)
{
    if (!node.IsDefined() || !node.IsScalar() || node.Tag() == "!")
        return std::nullopt;
    bool ok = false;
    const double value = scalarText(node).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<bool> plainBool(const YAML::Node& node)
{
    // Only the lower-case words true and false count; True, yes or a quoted "true" leave the
    // property unset.
    if (!node.IsDefined() || !node.IsScalar() || node.Tag() == "!")
        return std::nullopt;
    const QString text = scalarText(node).trimmed();
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    return std::nullopt;
}

std::optional<HighlightNodeStyle> parseEntry(const YAML::Node& entry)
{
    if (!entry.IsMap())
        return std::nullopt;
    HighlightNodeStyle style;
    // Records whether some property was usable. If none was, the kind gets no entry at all, and
    // mergeHighlightStyle treats it like a kind the theme does not mention.
    bool any = false;
    if (const auto colour = HighlightTextStyleParser::parseColour(entry["color"])) {
        style.style.setForeground(*colour);
        any = true;
    }
    if (const auto colour = HighlightTextStyleParser::parseColour(entry["backgroundColor"])) {
        style.style.setBackground(*colour);
        any = true;
    }
    if (const auto alpha = plainNumber(entry["alpha"])) {
        // Out-of-range values are pulled in rather than rejected: 1.5 becomes 1.0 and -0.2 becomes
        // 0.0.
        style.alpha = std::clamp(*alpha, 0.0, 1.0);
        any = true;
    }
    if (const auto bold = plainBool(entry["bold"])) {
        // An explicit false is stored as normal weight, not left out, so that merging this entry
        // switches off an inherited bold.
        style.style.setFontWeight(*bold ? QFont::Bold : QFont::Normal);
        any = true;
    }
    if (const auto italic = plainBool(entry["italic"])) {
        style.style.setFontItalic(*italic);
        any = true;
    }
    if (const YAML::Node decoration = entry["decoration"]; decoration.IsDefined() && decoration.IsScalar()) {
        const QString text = scalarText(decoration).trimmed().toLower();
        // Other words are ignored and set nothing, so a decoration inherited from an outer kind
        // stays in force.
        if (text == u"underline") {
            style.style.setFontUnderline(true);
            any = true;
        } else if (text == u"linethrough" || text == u"line_through" || text == u"line-through") {
            style.style.setFontStrikeOut(true);
            any = true;
        }
    }
    QStringList fallback;
    // The list is read before the family because setFormatFamily takes both together. Without a
    // fontFamily the list is dropped and does not make the entry usable.
    if (const YAML::Node list = entry["fontFamilyFallback"]; list.IsDefined() && list.IsSequence()) {
        for (const YAML::Node& item : list) {
            if (item.IsScalar() && !scalarText(item).isEmpty())
                fallback.append(scalarText(item));
        }
    }
    if (const YAML::Node family = entry["fontFamily"]; family.IsDefined() && family.IsScalar()) {
        setFormatFamily(style.style, scalarText(family), fallback);
        any = true;
    }
    if (!any)
        return std::nullopt;
    return style;
}

} // namespace

std::optional<QColor> HighlightTextStyleParser::parseColour(const YAML::Node& node)
{
    if (!node.IsDefined() || !node.IsScalar())
        return std::nullopt;
    // The integer reading comes first, so quoting matters: a plain 112233 is the number 0x0001B669
    // with alpha 0, while a quoted "112233" goes on to be read as hex digits.
    if (const auto integer = plainInteger(node)) {
        return QColor::fromRgba(QRgb(quint32(*integer)));
    }
    QString text = scalarText(node).trimmed();
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    // Each digit is doubled, so abc becomes aabbcc and then takes the six-digit path.
    if (text.size() == 3)
        text = QString(2, text[0]) + QString(2, text[1]) + QString(2, text[2]);
    if (text.size() != 6 && text.size() != 8)
        return std::nullopt;
    bool ok = false;
    quint32 value = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // Six digits carry no alpha, so the top byte is filled in: 336699 becomes 0xFF336699. Eight
    // digits bring their alpha in the first two.
    if (text.size() == 6)
        value |= 0xFF000000u;
    return QColor::fromRgba(QRgb(value));
}

HighlightTextStyleConfig HighlightTextStyleParser::parseFromFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        throw std::runtime_error((QStringLiteral("文件不存在: ") + path).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    return parseFromString(QString::fromUtf8(file.readAll()));
}

HighlightTextStyleConfig HighlightTextStyleParser::parseFromString(const QString& text)
{
    const YAML::Node root = vesko::yaml::load(text.toStdString());
    HighlightTextStyleConfig config;
    if (root.IsNull() || !root.IsDefined())
        return config;
    if (!root.IsMap())
        throw std::runtime_error("highlight theme root is not a mapping");
    config.fontSize = plainNumber(root["fontSize"]);
    config.lineHeight = plainNumber(root["lineHeight"]);
    const YAML::Node highlights = root["highlights"];
    // A theme without usable highlights still keeps the sizes read above.
    if (!highlights.IsDefined() || !highlights.IsMap())
        return config;
    for (const auto& item : highlights) {
        if (!item.first.IsScalar())
            continue;
        const auto kind = kindsByThemeKey().constFind(themeKindKey(scalarText(item.first)));
        if (kind == kindsByThemeKey().constEnd())
            continue;
        // When two keys fold to the same kind, the later usable entry replaces the earlier one; an
        // unusable one leaves it in place.
        if (auto entry = parseEntry(item.second))
            config.nodeStyles.insert(*kind, std::move(*entry));
    }
    return config;
}

} // namespace mirt::editor
