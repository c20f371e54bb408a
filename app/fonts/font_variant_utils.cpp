/*
 * Works out font ids, extensions and faces from file names alone, without opening a file.
 * pickVariantFiles sorts names into the four faces, and reconcileMissingVariants uses it on one
 * font's files to fill gaps in a declared set. resolveFallback then gives every face some file. It
 * has to come after reconciling, because once it has run no face counts as missing.
 */
#include "fonts/font_variant_utils.h"

#include <QRegularExpression>

namespace mirt::fonts {

namespace {

enum class VariantKind { regular, bold, italic, boldItalic };

// A weight between regular and bold: it takes the bold face until a real bold appears.
bool matchesBoldAlias(const QString& lowerName)
{
    static const QRegularExpression pattern(QStringLiteral(
        "(^|[-_.])(medium|semibold|semi_bold|demi|demibold|demi_bold)([-_.]|$)"));
    return pattern.match(lowerName).hasMatch();
}

// Italic is tested before the alias, so "foo-medium-italic.ttf" is italic, not bold italic.
// "semibold" already contains "bold"; the alias test matters for words such as "medium" and
// "demi".
VariantKind guessVariantFromFileName(const QString& lowerName)
{
    const bool bold = lowerName.contains(QLatin1String("bold"));
    const bool italic = lowerName.contains(QLatin1String("italic")) ||
                        lowerName.contains(QLatin1String("oblique"));
    if (bold && italic) {
        return VariantKind::boldItalic;
    }
    if (italic) {
        return VariantKind::italic;
    }
    if (bold || matchesBoldAlias(lowerName)) {
        return VariantKind::bold;
    }
    return VariantKind::regular;
}

bool namesRegularFace(const QString& lowerName)
{
    return lowerName.contains(QLatin1String("regular")) ||
           lowerName.contains(QLatin1String("normal"));
}

} // namespace

// Cuts at the first dash: "Foo-Bold.ttf" gives "Foo" and "My-Font-Bold.ttf" gives "My". With no
// dash, or one at the very start, the whole name including its extension is the id.
QString FontVariantUtils::fontIdFromFileName(const QString& fileName)
{
    const qsizetype dash = fileName.indexOf(QLatin1Char('-'));
    return dash <= 0 ? fileName : fileName.left(dash);
}

QString FontVariantUtils::extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name such as ".ttf" or "Foo." has no extension by this rule.
    if (dot <= 0 || dot == fileName.size() - 1) {
        return {};
    }
    return fileName.mid(dot + 1).toLower();
}

bool FontVariantUtils::isFontFileName(const QString& fileName, bool withWeb)
{
    const QString extension = extensionOf(fileName);
    static const QStringList kDesktop = {QStringLiteral("ttf"), QStringLiteral("otf"),
                                         QStringLiteral("ttc"), QStringLiteral("otc")};
    if (kDesktop.contains(extension)) {
        return true;
    }
    return withWeb &&
           (extension == QLatin1String("woff") || extension == QLatin1String("woff2"));
}

bool FontVariantUtils::isCollectionFileName(const QString& fileName)
{
    const QString lower = fileName.toLower();
    return lower.endsWith(QLatin1String(".ttc")) || lower.endsWith(QLatin1String(".otc"));
}

// The first name found for a face holds it, with two exceptions: a true bold replaces an alias,
// and a name saying regular or normal replaces one that does not. None is returned when no regular
// face turns up, even if other faces did.
std::optional<FontVariantFiles> FontVariantUtils::pickVariantFiles(const QStringList& names)
{
    std::optional<QString> regular;
    std::optional<QString> bold;
    std::optional<QString> italic;
    std::optional<QString> boldItalic;
    bool boldIsAlias = false;
    for (const QString& name : names) {
        const QString web = extensionOf(name.trimmed());
        if (web == QLatin1String("woff") || web == QLatin1String("woff2")) {
            continue;
        }
        const QString lower = name.toLower();
        switch (guessVariantFromFileName(lower)) {
        case VariantKind::boldItalic:
            if (!boldItalic) {
                boldItalic = name;
            }
            break;
        case VariantKind::italic:
            if (!italic) {
                italic = name;
            }
            break;
        case VariantKind::bold:
            if (!bold) {
                bold = name;
                boldIsAlias = matchesBoldAlias(lower);
            } else if (boldIsAlias && !matchesBoldAlias(lower)) {
                // For "Foo-Medium.ttf" then "Foo-Bold.ttf", Medium takes the bold face first and
                // gives it up here; in the opposite order Bold simply stays.
                bold = name;
                boldIsAlias = false;
            }
            break;
        case VariantKind::regular:
            if (!regular) {
                regular = name;
            } else if (namesRegularFace(lower) && !namesRegularFace(regular->toLower())) {
                // Names with no known style word count as regular, so "Foo-Light.ttf" may hold the
                // place until "Foo-Regular.ttf" arrives.
                regular = name;
            }
            break;
        }
    }
    if (!regular) {
        return std::nullopt;
    }
    return FontVariantFiles{*regular, bold, italic, boldItalic};
}

FontVariantFiles FontVariantUtils::resolveFallback(const FontVariantFiles& files)
{
    FontVariantFiles filled = files;
    filled.bold = files.bold.value_or(files.regular);
    filled.italic = files.italic.value_or(files.regular);
    // Reads the original set, not the filled one, whose bold is already set and would hide the
    // italic. With only regular and italic present, bold becomes the regular file and bold italic
    // the italic one.
    filled.boldItalic = files.boldItalic ? *files.boldItalic
                        : files.bold     ? *files.bold
                        : files.italic   ? *files.italic
                                         : files.regular;
    return filled;
}

// Declared faces win and the regular name is left as it is; only absent bold, italic and bold
// italic faces are taken from the folder.
FontVariantFiles FontVariantUtils::reconcileMissingVariants(const FontVariantFiles& declared,
                                                            const QStringList& names,
                                                            const QString& fontId)
{
    QStringList own;
    for (const QString& name : names) {
        if (fontIdFromFileName(name) == fontId) {
            own.append(name);
        }
    }
    if (own.isEmpty()) {
        return declared;
    }
    const std::optional<FontVariantFiles> picked = pickVariantFiles(own);
    // With no regular file among the font's own names nothing is filled in, so a lone
    // "Foo-Bold.ttf" does not become the bold face.
    if (!picked) {
        return declared;
    }
    FontVariantFiles reconciled = declared;
    if (!reconciled.bold) {
        reconciled.bold = picked->bold;
    }
    if (!reconciled.italic) {
        reconciled.italic = picked->italic;
    }
    if (!reconciled.boldItalic) {
        reconciled.boldItalic = picked->boldItalic;
    }
    return reconciled;
}

} // namespace mirt::fonts
