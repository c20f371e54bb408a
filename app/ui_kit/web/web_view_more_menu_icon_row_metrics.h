#pragma once

#include <QMarginsF>

class QWidget;

namespace mirt::ui_kit {

// Sizes of the icon-button row at the top of a web view's more-actions menu.
struct WebViewMoreMenuIconRowMetrics {
    double iconSize = 20;
    double rowHeight = 32;
    double buttonSize = 32;

    // The unscaled values.
    [[nodiscard]] static WebViewMoreMenuIconRowMetrics of();
    // Each value times the effective compact scale of `context`'s theme.
    [[nodiscard]] static WebViewMoreMenuIconRowMetrics scaledOf(const QWidget* context);
    // 8 × the effective scale left and right, nothing above and below.
    [[nodiscard]] static QMarginsF scaledRowPadding(const QWidget* context);
    // 4 × the effective scale.
    [[nodiscard]] static double scaledCompactIconGap(const QWidget* context);

    bool operator==(const WebViewMoreMenuIconRowMetrics&) const = default;
};

} // namespace mirt::ui_kit
