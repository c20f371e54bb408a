/*
 * Turns the application theme into the fonts, colours and measures of the property editor. Sizes
 * taken from the theme's tokens are multiplied by its scale, and some colours fall back to a more
 * basic one when the scheme leaves them invalid. The key column is measured with the same
 * monospaced font that monoFont hands out, so a field that shows keys in another font would not
 * fit its column.
 */
#include "properties/json_editor_theme.h"

#include "ui_kit/app_theme_notifier.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

namespace mirt::properties {

JsonEditorTheme::JsonEditorTheme(const QWidget* context) : m_theme(ui_kit::AppThemeNotifier::of(context)) {}

JsonEditorTheme::JsonEditorTheme(ui_kit::AppTheme theme) : m_theme(std::move(theme)) {}

QColor JsonEditorTheme::fieldTypeColor(JsonFieldType type)
{
    switch (type) {
    case JsonFieldType::string:
        return QColor::fromRgba(kStringColor);
    case JsonFieldType::number:
        return QColor::fromRgba(kNumberColor);
    case JsonFieldType::boolean:
        return QColor::fromRgba(kBooleanColor);
    case JsonFieldType::object:
        return QColor::fromRgba(kObjectColor);
    }
    // Reached only for a value outside the enumeration, which is coloured like a string.
    return QColor::fromRgba(kStringColor);
}

QColor JsonEditorTheme::typeColor(const JsonNode& node)
{
    // Being an array takes precedence: an array of numbers gets the array colour, not the number
    // colour.
    return node.isArray() ? QColor::fromRgba(kArrayColor) : fieldTypeColor(node.leafType);
}

QFont JsonEditorTheme::monoFont() const
{
    QFont font = m_theme.font(ui_kit::AppTextRole::bodySmall);
    font.setFamilies({QStringLiteral("monospace"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QFont JsonEditorTheme::sourceMonoFont() const
{
    QFont font = m_theme.font(ui_kit::AppTextRole::bodyMedium);
    const double body = ui_kit::AppTheme::textRoleSize(ui_kit::AppTextRole::bodyMedium);
    // With a body size of 14 and a text scale of 1 this gives 12.88, rounded to 13. A role size of
    // 0 or less is replaced by 14, and the lower bound of 1 is there because setPixelSize needs a
    // positive value.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(0.92 * (body > 0 ? body : 14) * m_theme.textScale))));
    font.setFamilies({QStringLiteral("Source Code Pro"), QStringLiteral("Menlo"), QStringLiteral("Courier"),
                      QStringLiteral("monospace"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

QFont JsonEditorTheme::collapsedTipFont() const
{
    return m_theme.font(ui_kit::AppTextRole::labelSmall);
}

QColor JsonEditorTheme::secondaryTextColor() const
{
    return m_theme.scheme.onSurfaceVariant.isValid() ? m_theme.scheme.onSurfaceVariant : m_theme.scheme.onSurface;
}

QColor JsonEditorTheme::auxiliaryTextColor() const
{
    // Same hue as the secondary text, only fainter, so it follows that colour's fallback too.
    QColor color = secondaryTextColor();
    color.setAlphaF(0.38F);
    return color;
}

QColor JsonEditorTheme::guideColor() const
{
    QColor color = m_theme.scheme.outlineVariant;
    color.setAlphaF(0.55F);
    return color;
}

QColor JsonEditorTheme::focusedFillColor() const
{
    return m_theme.scheme.surfaceContainerHighest.isValid() ? m_theme.scheme.surfaceContainerHighest
                                                            : m_theme.scheme.surface;
}

double JsonEditorTheme::rowMinHeight() const
{
    return m_theme.tokens().jsonEditorRowMinHeight * scale();
}

double JsonEditorTheme::pickerControlMinHeight() const
{
    return m_theme.tokens().jsonEditorPickerMinHeight * scale();
}

QMarginsF JsonEditorTheme::sectionLabelGap() const
{
    return m_theme.tokens().jsonEditorSectionLabelGap * scale();
}

double JsonEditorTheme::charWidth() const
{
    return QFontMetricsF(monoFont()).horizontalAdvance(QStringLiteral("0"));
}

JsonKeyColumnMetrics JsonEditorTheme::keyColumnMetrics(const QString& text) const
{
    const double gap = 2 * scale();
    if (text.isEmpty()) {
        // An empty key still gets room for one character. The gap is already included here, which
        // is why keyColumnWidth does not add it again for empty text.
        return {0, charWidth() + gap};
    }
    QTextLayout layout(text, monoFont());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A line this wide keeps the key from wrapping, so the single line created holds the whole
    // text.
    line.setLineWidth(1e6);
    layout.endLayout();
    const QRectF box = line.naturalTextRect();
    if (box.isEmpty()) {
        return {0, std::ceil(line.naturalTextWidth())};
    }
    // Text that begins left of zero reports its overhang as the first value: a left edge of -1.5
    // and a width of 40.2 give 1.5 and 41. Rounding up keeps the last glyph from being cut.
    return {box.left() < 0 ? -box.left() : 0, std::ceil(box.width())};
}

double JsonEditorTheme::keyColumnWidth(const QString& text) const
{
    const double gap = 2 * scale();
    const JsonKeyColumnMetrics metrics = keyColumnMetrics(text);
    const double width = text.isEmpty() ? metrics.width : metrics.width + gap;
    // Long keys stop at keyMaxWidth(), which must not be negative, since std::clamp requires
    // ordered bounds.
    return std::clamp(width, 0.0, keyMaxWidth());
}

} // namespace mirt::properties
