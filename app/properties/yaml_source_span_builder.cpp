/*
 * Splits one line of YAML into coloured ranges without knowing the lines around it. The tokenizer
 * first finds where a trailing comment begins, then reads list dashes, a possible key with its
 * colon, and the remaining scalar, all within the part before the comment. The tokens therefore
 * come out from left to right and do not overlap. The build step turns each token into a text
 * format with a colour from the dark or light palette.
 */
#include "properties/yaml_source_span_builder.h"

#include "properties/meta_yaml_serializer.h"

#include <QTextCharFormat>

namespace mirt::properties {

namespace {

// Narrower than QChar::isSpace, which also accepts characters such as the no-break space.
bool isYamlSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The end of a quoted text that starts at `from` (the quote), or the line's end.
int quotedEnd(const QString& line, int from)
{
    const QChar quote = line.at(from);
    for (int i = from + 1; i < line.size(); ++i) {
        // Only double quotes have backslash escapes; the character after the backslash is skipped,
        // so \" does not end the text.
        if (quote == u'"' && line.at(i) == u'\\') {
            ++i;
            continue;
        }
        if (line.at(i) == quote) {
            // In single quotes a doubled quote stands for one quote character. For 'it''s' the
            // pair at 3 and 4 is skipped and the result is 7, just past the last quote.
            if (quote == u'\'' && i + 1 < line.size() && line.at(i + 1) == u'\'') {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return static_cast<int>(line.size());
}

// Where a comment starts outside quotes: "#" at the start or after a space; -1 without one.
int commentStart(const QString& line, int from)
{
    for (int i = from; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"' || c == u'\'') {
            // A quote opens a quoted text only where a value or key can begin. In "it's # x" the
            // apostrophe follows a letter and is passed over, so the comment is still found at 5.
            if (i == from || isYamlSpace(line.at(i - 1)) || line.at(i - 1) == u':' || line.at(i - 1) == u'-') {
                // Stops on the closing quote, as the loop's own increment then moves past it.
                i = quotedEnd(line, i) - 1;
            }
            continue;
        }
        if (c == u'#' && (i == 0 || isYamlSpace(line.at(i - 1)))) {
            return i;
        }
    }
    return -1;
}

// The colon that ends a mapping key in [from, end): followed by a space or the end.
int keyColon(const QString& line, int from, int end)
{
    int i = from;
    if (i < end && (line.at(i) == u'"' || line.at(i) == u'\'')) {
        // Colons inside a quoted key do not count; only one right after the closing quote, with
        // optional spaces between, ends the key. The line "a: b" in quotes thus has no key.
        i = quotedEnd(line, i);
        while (i < end && isYamlSpace(line.at(i))) {
            ++i;
        }
        return i < end && line.at(i) == u':' && (i + 1 == end || isYamlSpace(line.at(i + 1))) ? i : -1;
    }
    for (; i < end; ++i) {
        if (line.at(i) == u':' && (i + 1 == end || isYamlSpace(line.at(i + 1)))) {
            return i;
        }
    }
    return -1;
}

// Adds at most one token for the range [from, end), trimmed on both sides; a blank range, as after
// a key without a value, adds none.
void addScalar(QList<YamlToken>& tokens, const QString& line, int from, int end)
{
    while (from < end && isYamlSpace(line.at(from))) {
        ++from;
    }
    while (end > from && isYamlSpace(line.at(end - 1))) {
        --end;
    }
    if (from >= end) {
        return;
    }
    const QChar first = line.at(from);
    if (first == u'"' || first == u'\'') {
        tokens.append({YamlTokenKind::string, from, end - from});
        return;
    }
    const QString text = line.mid(from, end - from);
    // Only these exact texts count as punctuation. A filled list such as [1, 2] goes on to the
    // plain scalar check.
    if (text == u"|" || text == u"|-" || text == u"|+" || text == u">" || text == u">-" || text == u">+" ||
        text == u"[]" || text == u"{}") {
        tokens.append({YamlTokenKind::punctuation, from, end - from});
        return;
    }
    // The serializer's own resolver picks the kind, so the colour follows how it reads the text;
    // what is neither null, boolean nor number stays a string.
    const nlohmann::ordered_json value = MetaYamlSerializer::resolvePlainScalar(text.toStdString());
    YamlTokenKind kind = YamlTokenKind::string;
    if (value.is_null() || value.is_boolean()) {
        kind = YamlTokenKind::literal;
    } else if (value.is_number()) {
        kind = YamlTokenKind::number;
    }
    tokens.append({kind, from, end - from});
}

} // namespace

// The values are matched to the fields of Palette by position, so the order here must follow the
// order of its declaration.
YamlSourceSpanBuilder::Palette YamlSourceSpanBuilder::palette(bool dark)
{
    if (dark) {
        return {QColor(0xab, 0xb2, 0xbf), QColor(0xd1, 0x9a, 0x66), QColor(0x98, 0xc3, 0x79),
                QColor(0xd1, 0x9a, 0x66), QColor(0x56, 0xb6, 0xc2), QColor(0x5c, 0x63, 0x70),
                QColor(0x61, 0xae, 0xef)};
    }
    return {QColor(0x38, 0x3a, 0x42), QColor(0x98, 0x68, 0x01), QColor(0x50, 0xa1, 0x4f),
            QColor(0x98, 0x68, 0x01), QColor(0x01, 0x84, 0xbb), QColor(0xa0, 0xa1, 0xa7),
            QColor(0x40, 0x78, 0xf2)};
}

// For the line - tags: "a" # n the tokens are a bullet at 0, the key at 2 with length 4, the colon
// at 6, the string at 8 with length 3 and the comment at 12 with length 3.
QList<YamlToken> YamlSourceSpanBuilder::tokenize(const QString& line)
{
    QList<YamlToken> tokens;
    int pos = 0;
    const int size = static_cast<int>(line.size());
    while (pos < size && isYamlSpace(line.at(pos))) {
        ++pos;
    }
    const int comment = commentStart(line, pos);
    const int end = comment >= 0 ? comment : size;
    // List dashes, possibly several on one line ("- - a").
    while (pos < end && line.at(pos) == u'-' && (pos + 1 == end || isYamlSpace(line.at(pos + 1)))) {
        tokens.append({YamlTokenKind::bullet, pos, 1});
        ++pos;
        while (pos < end && isYamlSpace(line.at(pos))) {
            ++pos;
        }
    }
    if (pos < end) {
        const int colon = keyColon(line, pos, end);
        if (colon >= 0) {
            int keyEnd = colon;
            while (keyEnd > pos && isYamlSpace(line.at(keyEnd - 1))) {
                --keyEnd;
            }
            tokens.append({YamlTokenKind::key, pos, keyEnd - pos});
            tokens.append({YamlTokenKind::punctuation, colon, 1});
            addScalar(tokens, line, colon + 1, end);
        } else {
            addScalar(tokens, line, pos, end);
        }
    }
    if (comment >= 0) {
        tokens.append({YamlTokenKind::comment, comment, size - comment});
    }
    return tokens;
}

std::optional<engine::CodeLineSpan> YamlSourceSpanBuilder::build(const engine::CodeLineSpan& span, bool dark)
{
    const QList<YamlToken> tokens = tokenize(span.text);
    if (tokens.isEmpty()) {
        return std::nullopt;
    }
    const Palette colors = palette(dark);
    // Works on a copy and appends, so formats already present in the span are kept.
    engine::CodeLineSpan styled = span;
    for (const YamlToken& token : tokens) {
        QTextCharFormat format;
        switch (token.kind) {
        case YamlTokenKind::key:
            format.setForeground(colors.key);
            break;
        case YamlTokenKind::string:
            format.setForeground(colors.string);
            break;
        case YamlTokenKind::number:
            format.setForeground(colors.number);
            break;
        case YamlTokenKind::literal:
            format.setForeground(colors.literal);
            break;
        case YamlTokenKind::comment:
            format.setForeground(colors.comment);
            format.setFontItalic(true);
            break;
        case YamlTokenKind::bullet:
            format.setForeground(colors.bullet);
            break;
        case YamlTokenKind::punctuation:
            format.setForeground(colors.text);
            break;
        }
        styled.formats.append({token.start, token.length, format});
    }
    return styled;
}

} // namespace mirt::properties
