/*
 * Tints placeholder tokens in a line the editor has already styled. The decorator picks colours
 * for the current brightness, derives a placeholder format from the editor's text style, and lays
 * it over the line's existing formats. Text is never altered, only the format ranges, and a line
 * without a token comes back as it went in. The work keeps no state between lines apart from the
 * compiled pattern.
 */
#include "editor_tools/templates/template_placeholder_highlight.h"

#include "editor/markdown_fonts.h"
#include "platform/ecma_regex.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace mirt::editor_tools {

namespace {

// The tint follows the token's shape alone: a number too large to be a placeholder is tinted
// all the same.
const platform::EcmaRegex& tintTokenPattern()
{
    // Digits are required and a label may not hold either bracket, so "‹12:name›" matches but
    // "‹:name›" does not. Being static, the pattern is compiled once.
    static const platform::EcmaRegex re(u"\u2039(\\d+)(?::([^\u2039\u203A]*))?\u203A");
    return re;
}

QColor withOpacity(QColor color, double opacity)
{
    // Scales the colour's own alpha instead of replacing it: a colour at 0.5 with opacity 0.55
    // ends near 0.275.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

TemplatePlaceholderColors
TemplatePlaceholderColors::fromScheme(const ui_kit::AppColorScheme& scheme)
{
    // Falls back to the plain secondary pair when the scheme has no container colour; background
    // and text are chosen independently.
    const QColor background =
        scheme.secondaryContainer.isValid() ? scheme.secondaryContainer : scheme.secondary;
    const QColor text =
        scheme.onSecondaryContainer.isValid() ? scheme.onSecondaryContainer : scheme.onSecondary;
    return {withOpacity(background, 0.55), withOpacity(text, 0.92)};
}

QTextCharFormat templatePlaceholderTextStyle(const QColor& backgroundColor,
                                             const QTextCharFormat& baseStyle,
                                             const QColor& textColor)
{
    // Starting from the base keeps properties not set below, such as weight or italics.
    QTextCharFormat style = baseStyle;
    style.setFontFamilies(QStringList{QString::fromLatin1(editor::MarkdownFonts::kWideCodeFamily)});
    // Shrinks whichever size the base sets, in points or in pixels; a base without a size gets
    // none here.
    if (baseStyle.hasProperty(QTextFormat::FontPointSize) && baseStyle.fontPointSize() > 0)
        style.setFontPointSize(baseStyle.fontPointSize() * 0.9);
    if (baseStyle.hasProperty(QTextFormat::FontPixelSize)) {
        const int pixels = baseStyle.intProperty(QTextFormat::FontPixelSize);
        if (pixels > 0)
            style.setProperty(QTextFormat::FontPixelSize,
                              std::max(1, int(std::lround(pixels * 0.9))));
    }
    style.setForeground(textColor);
    style.setBackground(backgroundColor);
    return style;
}

engine::CodeLineSpan applyTemplatePlaceholderHighlight(const engine::CodeLineSpan& lineSpan,
                                                       const QTextCharFormat& placeholderStyle)
{
    const QString& text = lineSpan.text;
    // A cheap test for the opening bracket spares most lines the pattern search.
    if (text.isEmpty() || !text.contains(QChar(0x2039)))
        return lineSpan;
    QList<std::pair<int, int>> tokens;
    QRegularExpressionMatchIterator it = tintTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        tokens.append({int(match.capturedStart()), int(match.capturedEnd())});
    }
    if (tokens.isEmpty())
        return lineSpan;

    const int length = int(text.size());
    // One flag per UTF-16 unit, the same unit the match offsets and format ranges count in.
    std::vector<bool> marked(size_t(length), false);
    for (const auto& [start, end] : tokens)
        std::fill(marked.begin() + start, marked.begin() + end, true);

    // Each existing format is cut at the token edges; the pieces inside a token take the
    // placeholder style over their own.
    QList<QTextLayout::FormatRange> formats;
    for (const QTextLayout::FormatRange& range : lineSpan.formats) {
        const int rangeStart = std::clamp(range.start, 0, length);
        // Keeps a range that runs past the text from indexing outside `marked`.
        const int rangeEnd = std::clamp(range.start + range.length, rangeStart, length);
        if (rangeStart >= rangeEnd) {
            // A range that covers no text has nothing to cut and is passed on unchanged.
            formats.append(range);
            continue;
        }
        int runStart = rangeStart;
        while (runStart < rangeEnd) {
            // Each pass takes the longest run lying wholly inside or wholly outside tokens. For
            // "ab‹1›cd" with one format over 0..7, the pieces are 0..2, 2..5 and 5..7, and only
            // the middle one is tinted.
            const bool inToken = marked[size_t(runStart)];
            int runEnd = runStart + 1;
            while (runEnd < rangeEnd && marked[size_t(runEnd)] == inToken)
                ++runEnd;
            QTextLayout::FormatRange piece{runStart, runEnd - runStart, range.format};
            // Merging overrides only the properties the placeholder style sets; others of the
            // existing format survive.
            if (inToken)
                piece.format.merge(placeholderStyle);
            formats.append(piece);
            runStart = runEnd;
        }
    }
    // Token units no format covers get the placeholder style alone.
    std::vector<bool> covered(size_t(length), false);
    for (const QTextLayout::FormatRange& range : lineSpan.formats) {
        const int rangeStart = std::clamp(range.start, 0, length);
        const int rangeEnd = std::clamp(range.start + range.length, rangeStart, length);
        std::fill(covered.begin() + rangeStart, covered.begin() + rangeEnd, true);
    }
    // In "ab‹1›cd" with a format over 0..3 only, unit 2 was tinted above, and this loop adds one
    // range for units 3 and 4.
    for (const auto& [start, end] : tokens) {
        int unit = start;
        while (unit < end) {
            if (covered[size_t(unit)]) {
                ++unit;
                continue;
            }
            int runEnd = unit + 1;
            while (runEnd < end && !covered[size_t(runEnd)])
                ++runEnd;
            formats.append({unit, runEnd - unit, placeholderStyle});
            unit = runEnd;
        }
    }
    // Copying the span first carries over everything in it but the formats.
    engine::CodeLineSpan out = lineSpan;
    out.formats = formats;
    return out;
}

QTextCharFormat baseFormatOfCodeTextStyle(const engine::CodeTextStyle& style)
{
    QTextCharFormat format;
    QStringList families = style.font.families();
    if (families.isEmpty())
        families.append(style.font.family());
    format.setFontFamilies(families);
    // QFont reports -1 for the unit it was not set in, so one size property at most is written,
    // and the placeholder style scales that one.
    if (style.font.pixelSize() > 0)
        format.setProperty(QTextFormat::FontPixelSize, style.font.pixelSize());
    else if (style.font.pointSizeF() > 0)
        format.setFontPointSize(style.font.pointSizeF());
    // Without a colour the foreground stays unset instead of being forced to a default.
    if (style.color)
        format.setForeground(*style.color);
    return format;
}

editor::VeskoCodeEditingController::SpanDecorator templatePlaceholderSpanDecorator()
{
    return [](const engine::CodeLineSpan& span, const engine::CodeTextStyle& style,
              ui_kit::AppBrightness brightness) {
        // Most lines hold no placeholder: they leave before any style is built.
        if (!span.text.contains(QChar(0x2039)))
            return span;
        // Chosen on each call from the brightness passed in, so a theme change shows the next time
        // the line is decorated.
        const TemplatePlaceholderColors colors = TemplatePlaceholderColors::fromScheme(
            brightness == ui_kit::AppBrightness::dark ? ui_kit::AppColorScheme::dark()
                                                      : ui_kit::AppColorScheme::light());
        return applyTemplatePlaceholderHighlight(
            span, templatePlaceholderTextStyle(colors.background, baseFormatOfCodeTextStyle(style),
                                               colors.text));
    };
}

} // namespace mirt::editor_tools
