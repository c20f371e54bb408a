/*
 * Writes a JSON object as block-style YAML and reads YAML text back into a JSON object. Encoding
 * walks the object and collects lines, choosing for each string between plain, quoted and literal
 * block form. Parsing loads the text through a bounded reader, converts the nodes recursively and
 * finally rejects numbers JSON cannot hold. Both directions share resolvePlainScalar: the writer
 * quotes exactly those strings that the reader would otherwise take for another type, along with
 * strings whose characters have a meaning in YAML.
 */
#include "properties/meta_yaml_serializer.h"

#include "platform/logging.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>
#include <vesko/yaml/bounded_yaml.h>
#include <yaml-cpp/yaml.h>

namespace mirt::properties {

MIRT_LOGGING_CATEGORY(lcMetaYaml, "mirt.properties.yaml")

namespace {

using Json = nlohmann::ordered_json;

// Deeper than any front matter; stops alias cycles and hostile nesting.
constexpr int kMaxYamlDepth = 256;

// Thrown from any depth of the conversion and caught in parse(), which turns it into
// notJsonCompatible.
struct IncompatibleYamlValue {};

// Covers tabs and line breaks too, being below 0x20, as well as the Unicode line and paragraph
// separators and the byte order mark.
bool isEscapedChar(char16_t c)
{
    return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Whether a single-line text must be double-quoted to read back as the same text.
bool yamlNeedsQuotes(const QString& text)
{
    // A string such as "42", "true" or "~" would come back as a number, boolean or null without
    // quotes.
    if (text.isEmpty() || !MetaYamlSerializer::resolvePlainScalar(text.toStdString()).is_string()) {
        return true;
    }
    if (isBlank(text.front()) || isBlank(text.back())) {
        return true;
    }
    // These characters open other YAML constructs at the start of a scalar, and "..." can end a
    // document. The leading dash also covers "---".
    static const QString kLeading = QStringLiteral("-?:,[]{}#&*!|>'\"%@`<");
    if (kLeading.contains(text.front()) || text.startsWith(QLatin1String("..."))) {
        return true;
    }
    // Wider than block style needs: "a, b" is quoted although it would read back plain.
    static const QString kAnywhere = QStringLiteral("[]{}>!*&|%`@,?");
    for (const QChar c : text) {
        if (kAnywhere.contains(c) || isEscapedChar(c.unicode())) {
            return true;
        }
    }
    // "a: b" would read as a mapping, and "a #b" would lose everything from the "#" as a comment.
    return text.contains(QLatin1String(": ")) || text.contains(QLatin1String(" #")) || text.endsWith(u':');
}

QString doubleQuoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            if (isEscapedChar(c.unicode())) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
    }
    return out + QLatin1Char('"');
}

// A multi-line text that a literal block reproduces exactly: no control characters but line
// breaks, no white space at the start, none at the end of a line, at most one final break.
bool fitsLiteralBlock(const QString& text)
{
    // The break must lie between visible text: "a\n" has none after trimming and is quoted
    // instead. A text that passes this test is not empty, so front() is valid.
    if (!text.trimmed().contains(u'\n') || isBlank(text.front())) {
        return false;
    }
    const QString body = text.endsWith(u'\n') ? text.chopped(1) : text;
    for (const QString& line : body.split(u'\n')) {
        if (!line.isEmpty() && isBlank(line.back())) {
            return false;
        }
        for (const QChar c : line) {
            if (isEscapedChar(c.unicode())) {
                return false;
            }
        }
    }
    // Catches a second final break: "a\nb\n\n" still ends in a break after one is removed, and the
    // block header used here would not keep it.
    return !body.isEmpty() && !isBlank(body.back());
}

// Collects output lines with two spaces per level. A container inside a list item starts on the
// dash's line, so its first entry takes the finished prefix and the others plain indentation.
// {"a":[{"b":1,"c":2}]} gives "a:", then "  - b: 1", then "    c: 2".
class YamlWriter {
public:
    QStringList lines;

    void mapping(const Json& object, int indent, const QString& firstPrefix)
    {
        bool first = true;
        for (const auto& [key, value] : object.items()) {
            // A null QString, not merely an empty one, means there is no special first prefix.
            const QString prefix = (first && !firstPrefix.isNull()) ? firstPrefix : QString(indent, u' ');
            first = false;
            const QString keyText = QString::fromStdString(key);
            memberValue(prefix + (yamlNeedsQuotes(keyText) ? doubleQuoted(keyText) : keyText) + u':', value,
                        indent);
        }
    }

    void sequence(const Json& list, int indent, const QString& firstPrefix)
    {
        bool first = true;
        for (const Json& item : list) {
            const QString prefix = (first && !firstPrefix.isNull()) ? firstPrefix : QString(indent, u' ');
            first = false;
            itemValue(prefix + u'-', item, indent);
        }
    }

private:
    // `head` ends with "key:"; the value follows on the line or on deeper lines.
    void memberValue(const QString& head, const Json& value, int indent)
    {
        // Empty containers fall through to scalar(), as they have no lines of their own and need
        // the inline {} or [].
        if (value.is_object() && !value.empty()) {
            lines << head;
            mapping(value, indent + 2, QString());
        } else if (value.is_array() && !value.empty()) {
            lines << head;
            sequence(value, indent + 2, QString());
        } else {
            scalar(head, value, indent + 2);
        }
    }

    // `head` ends with "-" at column `indent`; containers start on the same line.
    void itemValue(const QString& head, const Json& value, int indent)
    {
        if (value.is_object() && !value.empty()) {
            // The indent grows by two, the width of "- ", so later members line up with the first.
            // Nested lists work the same way: "  - - 1" is followed by "    - 2".
            mapping(value, indent + 2, head + u' ');
        } else if (value.is_array() && !value.empty()) {
            sequence(value, indent + 2, head + u' ');
        } else {
            scalar(head, value, indent + 2);
        }
    }

    void scalar(const QString& head, const Json& value, int blockIndent)
    {
        if (value.is_null()) {
            // Nothing after the colon or dash reads back as null.
            lines << head;
        } else if (value.is_object()) {
            lines << head + QLatin1String(" {}");
        } else if (value.is_array()) {
            lines << head + QLatin1String(" []");
        } else if (value.is_string()) {
            const QString text = QString::fromStdString(value.get<std::string>());
            if (fitsLiteralBlock(text)) {
                // "|" keeps one final break and "|-" keeps none, so "a\nb\n" and "a\nb" stay
                // distinct.
                const bool keepBreak = text.endsWith(u'\n');
                lines << head + (keepBreak ? QLatin1String(" |") : QLatin1String(" |-"));
                const QString body = keepBreak ? text.chopped(1) : text;
                for (const QString& line : body.split(u'\n')) {
                    // Empty lines get no indentation, which avoids trailing spaces; the reader
                    // still takes them as empty lines of the block.
                    lines << (line.isEmpty() ? QString() : QString(blockIndent, u' ') + line);
                }
            } else {
                lines << head + u' ' + (yamlNeedsQuotes(text) ? doubleQuoted(text) : text);
            }
        } else {
            lines << head + u' ' + QString::fromStdString(value.dump());
        }
    }
};

// Declared ahead because keyText() and coerceMap() call it while it calls coerceMap() itself.
Json coerceNode(const YAML::Node& node, int depth);

// JSON keys are text, so a scalar key is resolved first and then written out: 0x10 becomes "16"
// and True becomes "true". A list or map as key cannot be expressed and aborts the conversion.
QString keyText(const YAML::Node& key)
{
    if (key.IsNull()) {
        return QStringLiteral("null");
    }
    if (!key.IsScalar()) {
        throw IncompatibleYamlValue{};
    }
    const Json resolved = coerceNode(key, 0);
    return resolved.is_string() ? QString::fromStdString(resolved.get<std::string>())
                                : QString::fromStdString(resolved.dump());
}

Json coerceMap(const YAML::Node& node, int depth)
{
    Json object = Json::object();
    for (const auto& member : node) {
        // Different YAML keys can give the same text, such as 1 and 0x1; the later value then
        // replaces the earlier one.
        object[keyText(member.first).toStdString()] = coerceNode(member.second, depth + 1);
    }
    return object;
}

Json coerceNode(const YAML::Node& node, int depth)
{
    // Each level of nesting adds one, with the root at 0, so level 257 is the first to fail.
    if (depth > kMaxYamlDepth) {
        throw IncompatibleYamlValue{};
    }
    switch (node.Type()) {
    case YAML::NodeType::Null:
        return nullptr;
    case YAML::NodeType::Scalar: {
        const std::string& tag = node.Tag();
        // yaml-cpp tags quoted and block scalars "!", which keeps a quoted "42" a string.
        if (tag == "!" || tag == "tag:yaml.org,2002:str") {
            return node.Scalar();
        }
        // Plain scalars carry "?". For the explicit core tags the text decides and not the tag, so
        // !!float 1 gives the integer 1.
        if (tag == "?" || tag.empty() || tag == "tag:yaml.org,2002:int" || tag == "tag:yaml.org,2002:float" ||
            tag == "tag:yaml.org,2002:bool" || tag == "tag:yaml.org,2002:null") {
            return MetaYamlSerializer::resolvePlainScalar(node.Scalar());
        }
        // Other tags, such as application types, have no JSON counterpart.
        throw IncompatibleYamlValue{};
    }
    case YAML::NodeType::Sequence: {
        Json list = Json::array();
        for (const auto& item : node) {
            list.push_back(coerceNode(item, depth + 1));
        }
        return list;
    }
    case YAML::NodeType::Map:
        return coerceMap(node, depth);
    case YAML::NodeType::Undefined:
        break;
    }
    throw IncompatibleYamlValue{};
}

// The JSON library would write infinity and NaN as null and so lose the value; one such number
// anywhere in the tree fails the whole map.
bool canJsonEncode(const Json& value)
{
    if (value.is_number_float()) {
        return std::isfinite(value.get<double>());
    }
    if (value.is_structured()) {
        return std::all_of(value.begin(), value.end(), [](const Json& v) { return canJsonEncode(v); });
    }
    return true;
}

} // namespace

QString MetaYamlSerializer::encode(const nlohmann::ordered_json& map)
{
    // The empty text is parsed as an empty object again, so an empty map survives the round trip.
    if (!map.is_object() || map.empty()) {
        return {};
    }
    YamlWriter writer;
    writer.mapping(map, 0, QString());
    // The closing break also supplies the final line break of a "|" block that ends the document.
    return writer.lines.join(u'\n') + u'\n';
}

MetaYamlParseResult MetaYamlSerializer::parse(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        return MetaYamlParseResult::ok(Json::object());
    }
    // The text is read as it stands: trimming would drop the final break of a literal block
    // and misalign a document indented as a whole.
    YAML::Node root;
    try {
        root = vesko::yaml::load(text.toStdString());
    } catch (const vesko::yaml::YamlRefused& refused) {
        qCWarning(lcMetaYaml).noquote() << "YAML not read:" << refused.what();
        return MetaYamlParseResult::refused(refused.refusal());
    } catch (const YAML::Exception& e) {
        qCCritical(lcMetaYaml).noquote() << "YAML parsing failed:" << e.what();
        return MetaYamlParseResult::error(MetaYamlParseErrorKind::syntax, QString::fromStdString(e.what()));
    }
    // A document with only comments has a null root and counts as an empty map, like blank text.
    if (!root.IsDefined() || root.IsNull()) {
        return MetaYamlParseResult::ok(Json::object());
    }
    if (!root.IsMap()) {
        return MetaYamlParseResult::error(MetaYamlParseErrorKind::rootNotObject);
    }
    Json map;
    try {
        map = coerceMap(root, 0);
    } catch (const IncompatibleYamlValue&) {
        return MetaYamlParseResult::error(MetaYamlParseErrorKind::notJsonCompatible);
    }
    // Besides .inf and .nan this catches overflow: 1e999 is read as infinity.
    if (!canJsonEncode(map)) {
        qCCritical(lcMetaYaml).noquote()
            << "YAML content cannot be encoded as JSON: it holds infinity or NaN";
        return MetaYamlParseResult::error(MetaYamlParseErrorKind::notJsonCompatible);
    }
    return MetaYamlParseResult::ok(std::move(map));
}

// Decides the type of an unquoted scalar from its spelling, testing in order and returning the
// input unchanged when no pattern fits. The integer patterns must come before kReal, which matches
// whole numbers as well.
nlohmann::ordered_json MetaYamlSerializer::resolvePlainScalar(const std::string& raw)
{
    static const QRegularExpression kNull(QStringLiteral("^(?:~|null|Null|NULL|)$"));
    static const QRegularExpression kTrue(QStringLiteral("^(?:true|True|TRUE)$"));
    static const QRegularExpression kFalse(QStringLiteral("^(?:false|False|FALSE)$"));
    static const QRegularExpression kDecimal(QStringLiteral("^[-+]?[0-9]+$"));
    static const QRegularExpression kOctal(QStringLiteral("^0o[0-7]+$"));
    static const QRegularExpression kHex(QStringLiteral("^0x[0-9a-fA-F]+$"));
    static const QRegularExpression kReal(
        QStringLiteral(R"(^[-+]?(?:\.[0-9]+|[0-9]+(?:\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?$)"));
    static const QRegularExpression kInfinity(QStringLiteral(R"(^([-+]?)\.(?:inf|Inf|INF)$)"));
    static const QRegularExpression kNan(QStringLiteral(R"(^\.(?:nan|NaN|NAN)$)"));

    const QString text = QString::fromStdString(raw);
    if (kNull.match(text).hasMatch()) {
        return nullptr;
    }
    if (kTrue.match(text).hasMatch()) {
        return true;
    }
    if (kFalse.match(text).hasMatch()) {
        return false;
    }
    bool ok = false;
    if (kDecimal.match(text).hasMatch()) {
        // Tries signed, then unsigned, then double: 9223372036854775808 needs the unsigned type
        // and 18446744073709551616 ends as a double. Leading zeros stay decimal, so 010 is 10.
        if (const qlonglong value = text.toLongLong(&ok); ok) {
            return static_cast<std::int64_t>(value);
        }
        if (const qulonglong value = text.toULongLong(&ok); ok && !text.startsWith(u'-')) {
            return static_cast<std::uint64_t>(value);
        }
        return text.toDouble();
    }
    if (kOctal.match(text).hasMatch() || kHex.match(text).hasMatch()) {
        // The second character tells the bases apart: 0x1F is 31 and 0o17 is 15. The prefix is cut
        // off before the digits are converted.
        const bool hex = text.at(1) == u'x';
        if (const qulonglong value = text.mid(2).toULongLong(&ok, hex ? 16 : 8); ok) {
            return static_cast<std::uint64_t>(value);
        }
        // More than 64 bits stays text; the writer gets the same answer and leaves such a string
        // unquoted.
        return raw;
    }
    if (kReal.match(text).hasMatch()) {
        // A point or an exponent makes a double even for whole values: 1e3 is 1000.0.
        return text.toDouble();
    }
    if (const auto match = kInfinity.match(text); match.hasMatch()) {
        const double inf = std::numeric_limits<double>::infinity();
        // Group 1 holds the optional sign; a plus or no sign means positive.
        return match.captured(1) == QLatin1String("-") ? -inf : inf;
    }
    if (kNan.match(text).hasMatch()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Words such as yes and no also end here as text.
    return raw;
}

} // namespace mirt::properties
