/*
 * Builds the CSS that gives a preview page its font, and the HTML or script that delivers it. The
 * sheet holds @font-face rules for the first family plus a root property with the full family
 * stack. Head HTML and script share one style element id, so the script replaces the sheet the
 * head wrote instead of adding another. File names go through a map that swaps a file for a web
 * face where one exists.
 */
#include "fonts/preview_font_css.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace mirt::fonts {

namespace {

// An absent list counts as empty. Order is kept, which matters because buildStyleSheet attaches
// the files to the first name.
QStringList trimmedFamilies(const std::optional<QStringList>& families)
{
    QStringList kept;
    for (const QString& family : families.value_or(QStringList())) {
        const QString name = family.trimmed();
        if (!name.isEmpty()) {
            kept.append(name);
        }
    }
    return kept;
}

// As ECMAScript's encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) escaped.
QString encodeUriComponent(const QString& text)
{
    // Qt already leaves letters, digits and - . _ ~ alone, so only the remaining exceptions are
    // listed. A "/" is escaped, keeping the name a single path segment. The result is pure ASCII,
    // so Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString faceRule(const QString& family, const QString& fileName, int weight, const char* style,
                 const PreviewFontCss::WebFaces& webFaces)
{
    const QString name = fileName.trimmed();
    // The map is keyed by the trimmed name. If "x.ttc" maps to "x.ttf", the rule uses the web-face
    // address of "x.ttf".
    const bool mapped = webFaces && webFaces->contains(name);
    const QString file = mapped ? webFaces->value(name) : name;
    const QString url = mapped ? PreviewFontCss::webFontFaceUrl(file) : PreviewFontCss::userFontUrl(file);
    // The format follows the file actually served, so a mapped collection is announced as its
    // face's type.
    const QString format = PreviewFontCss::cssFormatForFileName(file);
    QString rule = QStringLiteral("@font-face {\n");
    rule += QStringLiteral("  font-family: \"") + PreviewFontCss::escapeFamily(family) + QStringLiteral("\";\n");
    rule += QStringLiteral("  font-display: swap;\n");
    // Reached when the served file is itself a collection; the rule then carries no format hint.
    if (format == QLatin1String("collection")) {
        rule += QStringLiteral("  src: url(\"") + url + QStringLiteral("\");\n");
    } else {
        rule += QStringLiteral("  src: url(\"") + url + QStringLiteral("\") format(\"") + format +
                QStringLiteral("\");\n");
    }
    rule += QStringLiteral("  font-weight: ") + QString::number(weight) + QStringLiteral(";\n");
    rule += QStringLiteral("  font-style: ") + QLatin1String(style) + QStringLiteral(";\n");
    rule += QStringLiteral("}\n\n");
    return rule;
}

bool isBlank(const std::optional<QString>& name)
{
    return !name || name->trimmed().isEmpty();
}

} // namespace

QString PreviewFontCss::escapeFamily(const QString& family)
{
    QString escaped;
    for (const QChar c : family) {
        // Working in one pass over the input keeps the backslashes added here from being escaped
        // again.
        if (c == QLatin1Char('\\')) {
            escaped += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('"')) {
            escaped += QStringLiteral("\\\"");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            // The closing space ends the hex escape. A line feed followed by "b" becomes "\a b";
            // without the space CSS would read "\ab" as one character.
            escaped += QLatin1Char('\\') + QString::number(c.unicode(), 16) + QLatin1Char(' ');
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QString PreviewFontCss::fontFamilyCssValue(const std::optional<QStringList>& families)
{
    QStringList quoted;
    for (const QString& family : trimmedFamilies(families)) {
        quoted.append(QLatin1Char('"') + escapeFamily(family) + QLatin1Char('"'));
    }
    // The system stack stays unquoted because quoting would turn its generic keywords into
    // ordinary family names. It also means the value is never empty.
    quoted.append(kSystemStack);
    return quoted.join(QStringLiteral(", "));
}

QString PreviewFontCss::buildStyleSheet(const std::optional<QStringList>& families,
                                        const WebFaces& webFaceFiles,
                                        const std::optional<FontVariantFiles>& files)
{
    const QStringList names = trimmedFamilies(families);
    QString sheet;
    // Rules need both a family and files, but the root property below is written regardless, so
    // the page always has a usable stack.
    if (!names.isEmpty() && files) {
        const QString& family = names.first();
        if (!files->regular.trimmed().isEmpty()) {
            sheet += faceRule(family, files->regular, 400, "normal", webFaceFiles);
        }
        if (!isBlank(files->bold)) {
            // The bold file serves 500 as well as 700. With only 400 and 700 declared, CSS weight
            // matching would give text of weight 500 the regular face.
            sheet += faceRule(family, *files->bold, 500, "normal", webFaceFiles);
            sheet += faceRule(family, *files->bold, 700, "normal", webFaceFiles);
        }
        if (!isBlank(files->italic)) {
            sheet += faceRule(family, *files->italic, 400, "italic", webFaceFiles);
        }
        if (!isBlank(files->boldItalic)) {
            sheet += faceRule(family, *files->boldItalic, 700, "italic", webFaceFiles);
        }
    }
    sheet += QStringLiteral(":root {\n  ") + kFamilyProperty + QStringLiteral(": ") +
             fontFamilyCssValue(families) + QStringLiteral(";\n}\n");
    return sheet;
}

QString PreviewFontCss::buildHeadHtml(const QString& styleSheet, const WebFaces& webFaceFiles,
                                      const std::optional<FontVariantFiles>& files)
{
    if (styleSheet.trimmed().isEmpty()) {
        return {};
    }
    QString html;
    const QString regular = files ? files->regular.trimmed() : QString();
    if (!regular.isEmpty()) {
        // Must choose the address the same way faceRule does, or the preloaded file would not be
        // the one the sheet asks for.
        const bool mapped = webFaceFiles && webFaceFiles->contains(regular);
        const QString address =
            mapped ? webFontFaceUrl(webFaceFiles->value(regular)) : userFontUrl(regular);
        // Percent-encoding leaves dots and letters alone, so the extension can be read from the
        // address. Unrecognized extensions keep font/ttf.
        const QString lower = address.toLower();
        QString type = QStringLiteral("font/ttf");
        if (lower.endsWith(QLatin1String(".woff2"))) {
            type = QStringLiteral("font/woff2");
        } else if (lower.endsWith(QLatin1String(".woff"))) {
            type = QStringLiteral("font/woff");
        } else if (lower.endsWith(QLatin1String(".otf"))) {
            type = QStringLiteral("font/otf");
        } else if (lower.endsWith(QLatin1String(".ttc")) || lower.endsWith(QLatin1String(".otc"))) {
            type = QStringLiteral("font/collection");
        }
        // Browsers fetch fonts in anonymous CORS mode; without crossorigin the preload would not
        // be reused for the @font-face request.
        html += QStringLiteral("<link rel=\"preload\" href=\"") + address +
                QStringLiteral("\" as=\"font\" type=\"") + type + QStringLiteral("\" crossorigin>\n");
    }
    html += QStringLiteral("<style id=\"") + kStyleElementId + QStringLiteral("\">\n");
    // No "<" reaches the element's text, so no spelling of an end tag can close it early; in CSS
    // "\3c " stands for the same character inside a quoted name.
    QString sheet = styleSheet;
    sheet.replace(QLatin1Char('<'), QStringLiteral("\\3c "));
    if (!sheet.endsWith(QLatin1Char('\n'))) {
        sheet += QLatin1Char('\n');
    }
    html += sheet + QStringLiteral("</style>\n");
    return html;
}

QString PreviewFontCss::applyScript(const QString& styleSheet)
{
    // Both texts go in as JSON string literals.
    const QString literals = QString::fromUtf8(
        QJsonDocument(QJsonArray{kStyleElementId, styleSheet}).toJson(QJsonDocument::Compact));
    // Assigning textContent replaces the whole sheet, so running the script again does not pile up
    // rules. The sheet is set as text, not parsed as HTML, so "<" needs no replacement as in
    // buildHeadHtml.
    return QStringLiteral("(function(args){var id=args[0];var css=args[1];"
                          "var el=document.getElementById(id);"
                          "if(!el){el=document.createElement('style');el.id=id;"
                          "(document.head||document.documentElement).appendChild(el);}"
                          "el.textContent=css;})(") +
           literals + QStringLiteral(");");
}

// The whole name is encoded, so "My Font.ttf" ends the address as "My%20Font.ttf".
QString PreviewFontCss::userFontUrl(const QString& fileName)
{
    return QStringLiteral("vesko://user-fonts/") + encodeUriComponent(fileName);
}

QString PreviewFontCss::webFontFaceUrl(const QString& fileName)
{
    return QStringLiteral("vesko://web-font-faces/") + encodeUriComponent(fileName);
}

// Other extensions count as truetype. The "collection" result tells faceRule to leave out the
// format hint.
QString PreviewFontCss::cssFormatForFileName(const QString& fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".woff2"))) {
        return QStringLiteral("woff2");
    }
    if (lower.endsWith(QLatin1String(".woff"))) {
        return QStringLiteral("woff");
    }
    if (lower.endsWith(QLatin1String(".otf"))) {
        return QStringLiteral("opentype");
    }
    if (lower.endsWith(QLatin1String(".ttc")) || lower.endsWith(QLatin1String(".otc"))) {
        return QStringLiteral("collection");
    }
    return QStringLiteral("truetype");
}

} // namespace mirt::fonts
