#pragma once

#include "properties/json_node.h"
#include "ui_kit/app_theme.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>

class QWidget;

namespace mirt::properties {

// Left inset and width of a key column, before the gap after the key.
struct JsonKeyColumnMetrics {
    double leftInset = 0;
    double width = 0;
};

// Sizes, fonts and colours of the property editor, read from the theme the widget is drawn
// with; every size is a design value times the effective compact scale.
class JsonEditorTheme final {
public:
    explicit JsonEditorTheme(const QWidget* context);
    explicit JsonEditorTheme(ui_kit::AppTheme theme);

    // Fixed colours, the same in light and dark.
    static constexpr QRgb kStringColor = 0xFF378ADD;
    static constexpr QRgb kNumberColor = 0xFFBA7517;
    static constexpr QRgb kBooleanColor = 0xFF639922;
    static constexpr QRgb kObjectColor = 0xFF7F77DD;
    static constexpr QRgb kArrayColor = 0xFFD85A30;
    static constexpr QRgb kTrueColor = 0xFF3B6D11;
    static constexpr QRgb kFalseColor = 0xFFA32D2D;

    [[nodiscard]] static QColor typeColor(const JsonNode& node);
    [[nodiscard]] static QColor fieldTypeColor(JsonFieldType type);

    [[nodiscard]] double scale() const { return m_theme.effectiveScale(); }
    [[nodiscard]] const ui_kit::AppColorScheme& scheme() const { return m_theme.scheme; }
    [[nodiscard]] bool isDark() const { return m_theme.isDark(); }

    [[nodiscard]] QFont monoFont() const;
    // The YAML source editor's font.
    [[nodiscard]] QFont sourceMonoFont() const;
    [[nodiscard]] QFont collapsedTipFont() const;
    [[nodiscard]] QColor secondaryTextColor() const;
    [[nodiscard]] QColor auxiliaryTextColor() const;
    [[nodiscard]] QColor guideColor() const;
    [[nodiscard]] QColor focusedFillColor() const;

    [[nodiscard]] double toggleWidth() const { return 22 * scale(); }
    [[nodiscard]] double rowMinHeight() const;
    [[nodiscard]] double pickerControlMinHeight() const;
    [[nodiscard]] double colonGapBefore() const { return 2 * scale(); }
    [[nodiscard]] double colonGapAfter() const { return 4 * scale(); }
    [[nodiscard]] double keyMaxWidth() const { return 96 * scale(); }
    [[nodiscard]] double valueFieldHorizontalPadding() const { return 2 * scale(); }
    [[nodiscard]] QMarginsF sectionLabelGap() const;
    [[nodiscard]] double charWidth() const;
    [[nodiscard]] JsonKeyColumnMetrics keyColumnMetrics(const QString& text) const;
    // The key column's width: the key's width and a small gap, at most keyMaxWidth.
    [[nodiscard]] double keyColumnWidth(const QString& text) const;

private:
    ui_kit::AppTheme m_theme;
};

} // namespace mirt::properties
