/*
 * Resolves the derived values of a theme: its scale, its token set and its fonts. font() looks up
 * a role's base size and weight and hands them to fontOfSize(), which applies the family list, the
 * text scale and the weight cap. Only textScale enters the font size; effectiveScale() is separate
 * and serves metrics.
 */
#include "ui_kit/app_theme.h"

#include "ui_kit/desktop_compact_typography.h"

#include <QFontDatabase>
#include <algorithm>
#include <cmath>

namespace mirt::ui_kit {

AppTheme AppTheme::base(AppBrightness brightness)
{
    AppTheme theme;
    theme.brightness = brightness;
    theme.scheme =
        brightness == AppBrightness::dark ? AppColorScheme::dark() : AppColorScheme::light();
    return theme;
}

std::optional<double> AppTheme::lerpUiFontScale(std::optional<double> from,
                                                std::optional<double> to, double t)
{
    if (!from || !to)
        return to ? to : from;
    // From 1.0 to 1.5 at t = 0.5 this gives 1.25; t is not clamped.
    return *from + (*to - *from) * t;
}

double AppTheme::effectiveScale() const
{
    return DesktopCompactTypography::effectiveScale(userScale());
}

const DesktopUiTokens& AppTheme::tokens() const
{
    // The reference may point into this theme, so it must not outlive it.
    return uiTokens ? *uiTokens : DesktopUiTokens::defaults();
}

double AppTheme::textRoleSize(AppTextRole role)
{
    switch (role) {
    case AppTextRole::bodySmall:
        return 12;
    case AppTextRole::bodyMedium:
        return 14;
    case AppTextRole::bodyLarge:
        return 16;
    case AppTextRole::labelSmall:
        return 11;
    case AppTextRole::labelMedium:
        return 12;
    case AppTextRole::labelLarge:
        return 14;
    case AppTextRole::titleSmall:
        return 14;
    case AppTextRole::titleMedium:
        return 16;
    case AppTextRole::titleLarge:
        return 22;
    case AppTextRole::headlineSmall:
        return 24;
    }
    // Reached only by a value outside the enum; it gets the size of bodyMedium.
    return 14;
}

int AppTheme::textRoleWeight(AppTextRole role)
{
    switch (role) {
    case AppTextRole::labelSmall:
    case AppTextRole::labelMedium:
    case AppTextRole::labelLarge:
    case AppTextRole::titleSmall:
    case AppTextRole::titleMedium:
        return 500;
    default:
        return 400;
    }
}

QFont AppTheme::font(AppTextRole role) const
{
    return fontOfSize(textRoleSize(role), textRoleWeight(role));
}

QFont AppTheme::fontOfSize(double pixelSize, int weight) const
{
    QFont f = fontFamily.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                   : QFont(fontFamily);
    QStringList families;
    if (!fontFamily.isEmpty())
        families << fontFamily;
    families << fontFallbacks;
    if (!families.isEmpty())
        f.setFamilies(families);
    // A size of 14 at scale 1.15 is 16.1 and becomes 16. The floor of 1 is there because Qt
    // rejects pixel sizes of zero or less.
    f.setPixelSize(std::max(1, int(std::lround(pixelSize * textScale))));
    // Weights of 600 and up give way to the cap; lighter ones are drawn as asked.
    if (heaviestTextWeight && weight >= 600)
        weight = std::min(weight, *heaviestTextWeight);
    // With a cap of 500, a weight of 700 becomes 500; with a cap of 400, a weight of 500 still
    // stays 500.
    f.setWeight(QFont::Weight(weight));
    return f;
}

} // namespace mirt::ui_kit
