/*
 * Builds the light and dark palettes as plain values: each factory fills a fresh scheme role by
 * role, takes the fixed roles from one shared helper and sets the page background last. The two
 * palettes mirror each other in places, so a value often appears in both under different roles,
 * and changing one may call for changing its partner. Nothing is cached; the caller owns the
 * scheme it gets.
 */
#include "ui_kit/app_color_scheme.h"

namespace mirt::ui_kit {

namespace {

// Both factories call this, which is what keeps these roles equal in the two palettes. The values
// recur in other roles: primaryFixed is the light primaryContainer, primaryFixedDim the dark
// primary.
void setFixedRoles(AppColorScheme& s)
{
    s.primaryFixed = QColor(QRgb(0xBDE9FF));
    s.primaryFixedDim = QColor(QRgb(0x8BD0EF));
    s.onPrimaryFixed = QColor(QRgb(0x001F2A));
    s.onPrimaryFixedVariant = QColor(QRgb(0x004D64));
    s.secondaryFixed = QColor(QRgb(0xD0E6F2));
    s.secondaryFixedDim = QColor(QRgb(0xB4CAD6));
    s.onSecondaryFixed = QColor(QRgb(0x081E27));
    s.onSecondaryFixedVariant = QColor(QRgb(0x354A53));
    s.tertiaryFixed = QColor(QRgb(0xC8E6FF));
    s.tertiaryFixedDim = QColor(QRgb(0x93CDF6));
    s.onTertiaryFixed = QColor(QRgb(0x001E2E));
    s.onTertiaryFixedVariant = QColor(QRgb(0x004C6D));
}

} // namespace

AppColorScheme AppColorScheme::light()
{
    // The colours start out invalid, so a role left unset here would stay an invalid QColor.
    AppColorScheme s;
    s.primary = QColor(QRgb(0x126682));
    s.onPrimary = QColor(QRgb(0xFFFFFF));
    s.primaryContainer = QColor(QRgb(0xBDE9FF));
    s.onPrimaryContainer = QColor(QRgb(0x004D64));
    s.secondary = QColor(QRgb(0x4D616C));
    s.onSecondary = QColor(QRgb(0xFFFFFF));
    s.secondaryContainer = QColor(QRgb(0xD0E6F2));
    s.onSecondaryContainer = QColor(QRgb(0x354A53));
    s.tertiary = QColor(QRgb(0x236488));
    s.onTertiary = QColor(QRgb(0xFFFFFF));
    s.tertiaryContainer = QColor(QRgb(0xC8E6FF));
    s.onTertiaryContainer = QColor(QRgb(0x004C6D));
    s.error = QColor(QRgb(0xBA1A1A));
    s.onError = QColor(QRgb(0xFFFFFF));
    s.errorContainer = QColor(QRgb(0xFFDAD6));
    s.onErrorContainer = QColor(QRgb(0x93000A));
    s.surface = QColor(QRgb(0xF6FAFD));
    s.onSurface = QColor(QRgb(0x171C1F));
    s.surfaceDim = QColor(QRgb(0xD6DBDE));
    s.surfaceBright = QColor(QRgb(0xF6FAFD));
    // The container steps run from white down to 0xDFE3E7, darker with each step; the dark palette
    // climbs the other way, from 0x0A0F11 to 0x303538.
    s.surfaceContainerLowest = QColor(QRgb(0xFFFFFF));
    s.surfaceContainerLow = QColor(QRgb(0xF0F4F8));
    s.surfaceContainer = QColor(QRgb(0xEAEEF2));
    s.surfaceContainerHigh = QColor(QRgb(0xE4E9EC));
    s.surfaceContainerHighest = QColor(QRgb(0xDFE3E7));
    s.onSurfaceVariant = QColor(QRgb(0x40484C));
    s.outline = QColor(QRgb(0x70787D));
    s.outlineVariant = QColor(QRgb(0xC0C8CD));
    s.shadow = QColor(QRgb(0x000000));
    s.scrim = QColor(QRgb(0x000000));
    s.inverseSurface = QColor(QRgb(0x2C3134));
    s.inversePrimary = QColor(QRgb(0x8BD0EF));
    s.surfaceTint = QColor(QRgb(0x126682));
    setFixedRoles(s);
    s.background = QColor(QRgb(0xFFFFFF));
    return s;
}

AppColorScheme AppColorScheme::dark()
{
    AppColorScheme s;
    s.primary = QColor(QRgb(0x8BD0EF));
    s.onPrimary = QColor(QRgb(0x003546));
    // Container pairs swap the light palette's two values: 0x004D64 under 0xBDE9FF here, the
    // reverse there. Secondary, tertiary and error do the same.
    s.primaryContainer = QColor(QRgb(0x004D64));
    s.onPrimaryContainer = QColor(QRgb(0xBDE9FF));
    s.secondary = QColor(QRgb(0xB4CAD6));
    s.onSecondary = QColor(QRgb(0x1F333C));
    s.secondaryContainer = QColor(QRgb(0x354A53));
    s.onSecondaryContainer = QColor(QRgb(0xD0E6F2));
    s.tertiary = QColor(QRgb(0x93CDF6));
    s.onTertiary = QColor(QRgb(0x00344D));
    s.tertiaryContainer = QColor(QRgb(0x004C6D));
    s.onTertiaryContainer = QColor(QRgb(0xC8E6FF));
    s.error = QColor(QRgb(0xFFB4AB));
    s.onError = QColor(QRgb(0x690005));
    s.errorContainer = QColor(QRgb(0x93000A));
    s.onErrorContainer = QColor(QRgb(0xFFDAD6));
    s.surface = QColor(QRgb(0x0F1417));
    s.onSurface = QColor(QRgb(0xDFE3E7));
    s.surfaceDim = QColor(QRgb(0x0F1417));
    s.surfaceBright = QColor(QRgb(0x353A3D));
    s.surfaceContainerLowest = QColor(QRgb(0x0A0F11));
    s.surfaceContainerLow = QColor(QRgb(0x171C1F));
    s.surfaceContainer = QColor(QRgb(0x1B2023));
    s.surfaceContainerHigh = QColor(QRgb(0x262B2E));
    s.surfaceContainerHighest = QColor(QRgb(0x303538));
    s.onSurfaceVariant = QColor(QRgb(0xC0C8CD));
    s.outline = QColor(QRgb(0x8A9297));
    s.outlineVariant = QColor(QRgb(0x40484C));
    s.shadow = QColor(QRgb(0x000000));
    s.scrim = QColor(QRgb(0x000000));
    s.inverseSurface = QColor(QRgb(0xDFE3E7));
    // The light palette's primary, just as the light inversePrimary is this palette's primary.
    s.inversePrimary = QColor(QRgb(0x126682));
    s.surfaceTint = QColor(QRgb(0x8BD0EF));
    setFixedRoles(s);
    // Copies the value, so surface has to be assigned before this line.
    s.background = s.surface;
    return s;
}

} // namespace mirt::ui_kit
