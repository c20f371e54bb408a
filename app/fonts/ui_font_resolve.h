#pragma once

#include "ui_kit/app_theme.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::fonts {

// The family a theme draws with and its fallbacks.
struct UiFontResolution {
    QString fontFamily;
    std::optional<QStringList> fontFamilyFallback;

    friend bool operator==(const UiFontResolution&, const UiFontResolution&) = default;
};

// How the interface font id (none: the system font) becomes the theme's fonts.
class UiFontResolve final {
public:
    // Heavy weights read badly in many downloaded fonts; they are drawn at medium.
    static constexpr int kHeaviestUiWeight = 500;
    static constexpr int kFirstHeavyWeight = 600;

    // The platform's interface family.
    [[nodiscard]] static QString systemUiFamily();

    // A chosen id (trimmed) with the system family as its only fallback; else the system
    // family alone.
    [[nodiscard]] static UiFontResolution resolve(const std::optional<QString>& fontId);
    // The theme with the resolved family, fallbacks and the heavy-weight rule.
    [[nodiscard]] static ui_kit::AppTheme applyToTheme(ui_kit::AppTheme theme,
                                                       const std::optional<QString>& fontId);
    // 600 and heavier become 500; lighter weights stay.
    [[nodiscard]] static int normalizeUiFontWeight(int weight);
    // The fallbacks to keep when a style replaces the family with `overrideFamily`: the base
    // family and then the fallbacks, trimmed, without blanks, repeats or the override itself.
    [[nodiscard]] static std::optional<QStringList> fallbackAfterOverride(
        const std::optional<QString>& overrideFamily, const std::optional<QString>& baseFamily,
        const std::optional<QStringList>& fallbacks);
};

} // namespace mirt::fonts
