#pragma once

#include "ui_kit/app_theme.h"

#include <QColor>
#include <QMarginsF>
#include <QString>
#include <optional>

namespace mirt::ui_kit {

// The frame of a dropdown field as its caller describes it, and how it is drawn: the theme's
// outlined input look, with a primary outline while the list is open and a primary tint while
// a remote field loads.
struct InlineFormDropdownDecoration {
    QString hintText;
    // An outlined frame; otherwise only a line at the bottom.
    bool outlined = true;
    // The outline's corner radius; the theme's input radius when absent.
    std::optional<double> radius;
    // Inner padding; the theme's input padding when absent.
    std::optional<QMarginsF> contentPadding;

    struct Resolved {
        QColor border;
        double borderWidth = 1;
        QColor focusedBorder;
        double focusedBorderWidth = 2;
        QColor fill; // transparent unless loading
        double radius = 4;
        bool outlined = true;
        QMarginsF contentPadding;
    };

    static constexpr double kOpenBorderWidth = 1.5;
    static constexpr double kLoadingFillOpacity = 0.06;

    // The decoration completed with the theme's input defaults, for the field's state.
    [[nodiscard]] static Resolved resolve(const AppTheme& theme,
                                          const InlineFormDropdownDecoration& decoration,
                                          bool isMenuOpen, bool isLoading = false);
    // The radius of ink and focus shapes: the outline's, or 4 without an outline.
    [[nodiscard]] static double inputBorderRadius(const AppTheme& theme,
                                                  const InlineFormDropdownDecoration& decoration);

    bool operator==(const InlineFormDropdownDecoration&) const = default;
};

} // namespace mirt::ui_kit
