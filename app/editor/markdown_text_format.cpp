/*
 * Reads and writes a format's family and fallbacks as one Qt list, so the first entry is the
 * family and the order must be kept.
 */
#include "editor/markdown_text_format.h"

#include "fonts/ui_font_resolve.h"

namespace mirt::editor {

namespace {

QStringList formatFamilies(const QTextCharFormat& format)
{
    // A format without the property gives an empty list, which the readers below must allow for.
    return format.property(QTextFormat::FontFamilies).toStringList();
}

} // namespace

QString formatFamily(const QTextCharFormat& format)
{
    const QStringList families = formatFamilies(format);
    return families.isEmpty() ? QString() : families.first();
}

QStringList formatFallback(const QTextCharFormat& format)
{
    QStringList families = formatFamilies(format);
    if (!families.isEmpty())
        families.removeFirst();
    return families;
}

void setFormatFamily(QTextCharFormat& format, const QString& family, const QStringList& fallback)
{
    format.setFontFamilies(QStringList{family} + fallback);
}

QTextCharFormat withMonospaceFamily(QTextCharFormat format)
{
    const QString family = QString::fromLatin1(kMarkdownMonospaceFamily);
    // The old family and fallbacks are read as arguments, before the call overwrites them; no
    // fallback list from the resolver means none is set.
    setFormatFamily(format, family,
                    fonts::UiFontResolve::fallbackAfterOverride(family, formatFamily(format),
                                                                formatFallback(format))
                        .value_or(QStringList()));
    return format;
}

} // namespace mirt::editor
