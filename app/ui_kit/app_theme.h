#pragma once

#include "ui_kit/app_color_scheme.h"
#include "ui_kit/desktop_ui_tokens.h"

#include <QFont>
#include <QStringList>
#include <optional>

namespace mirt::ui_kit {

enum class AppBrightness { light, dark };

// Text roles of the interface, from small labels to page headlines.
enum class AppTextRole {
    bodySmall,
    bodyMedium,
    bodyLarge,
    labelSmall,
    labelMedium,
    labelLarge,
    titleSmall,
    titleMedium,
    titleLarge,
    headlineSmall,
};

// Chips (tags shown as small pills).
struct AppChipMetrics {
    double paddingH = 8;
    double paddingV = 6;
    double labelPaddingH = 8;
    double radius = 8;
    double labelSize = 14;
    double deleteIconSize = 18;

    bool operator==(const AppChipMetrics&) const = default;
};

// Sizes of the standard controls; the compact look replaces the toolkit-sized defaults.
struct AppControlMetrics {
    // Text, outlined, elevated and filled buttons.
    double buttonMinWidth = 64;
    double buttonMinHeight = 40;
    double buttonPaddingH = 24;
    double buttonPaddingV = 8;
    double buttonRadius = 20;
    double buttonIconSize = 18;
    bool flatButtons = false;
    // Icon buttons: a square of `iconButtonSize` with the icon inside.
    double iconButtonSize = 40;
    double iconButtonIconSize = 24;
    double iconButtonPadding = 8;
    // Text fields.
    double inputPaddingH = 12;
    double inputPaddingV = 16;
    double inputRadius = 4;
    bool inputDense = false;
    // Top bars of pages.
    double appBarHeight = 56;
    double appBarTitleSize = 22;
    int appBarTitleWeight = 400;
    // Icons in general.
    double iconSize = 24;
    // Dialog titles.
    int dialogTitleWeight = 400;
    // List rows.
    bool denseListTiles = false;
    double listTilePaddingH = 16;
    double listTileMinVerticalPadding = 4;
    AppChipMetrics chip;

    bool operator==(const AppControlMetrics&) const = default;
};

// The resolved look of the application: colours, interface font, control sizes, the interface
// scale and the desktop tokens. Built by the application frame for the active brightness.
struct AppTheme {
    AppBrightness brightness = AppBrightness::light;
    AppColorScheme scheme = AppColorScheme::light();
    // Empty: the platform's interface font.
    QString fontFamily;
    QStringList fontFallbacks;
    // Heavier requested weights are drawn at this one; absent: as requested.
    std::optional<int> heaviestTextWeight;
    // The factor applied to every text size (the platform's text scale merged with the user's).
    double textScale = 1.0;
    AppControlMetrics controls;
    // The user's interface scale; absent when the compact look has not been applied.
    std::optional<double> uiFontScale;
    // Absent: the default token set.
    std::optional<DesktopUiTokens> uiTokens;

    // The user scale part-way through a theme animation: linear between two scales; a side
    // without one keeps the other's.
    [[nodiscard]] static std::optional<double> lerpUiFontScale(std::optional<double> from,
                                                               std::optional<double> to, double t);

    // The plain (not yet compact) theme of one brightness.
    [[nodiscard]] static AppTheme base(AppBrightness brightness);

    [[nodiscard]] bool isDark() const { return brightness == AppBrightness::dark; }
    // The user scale, 1.0 when the theme carries none.
    [[nodiscard]] double userScale() const { return uiFontScale.value_or(1.0); }
    [[nodiscard]] double effectiveScale() const;
    [[nodiscard]] const DesktopUiTokens& tokens() const;
    // A base size scaled by the effective scale.
    [[nodiscard]] double scaled(double base) const { return base * effectiveScale(); }

    // Unscaled pixel size and weight of a text role.
    [[nodiscard]] static double textRoleSize(AppTextRole role);
    [[nodiscard]] static int textRoleWeight(AppTextRole role);
    // The font of a text role at the current text scale.
    [[nodiscard]] QFont font(AppTextRole role = AppTextRole::bodyMedium) const;
    // The interface font at an unscaled pixel size and weight, at the current text scale.
    [[nodiscard]] QFont fontOfSize(double pixelSize, int weight = 400) const;

    bool operator==(const AppTheme&) const = default;
};

} // namespace mirt::ui_kit
