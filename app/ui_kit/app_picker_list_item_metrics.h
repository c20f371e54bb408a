#pragma once

#include <QMarginsF>

class QWidget;

namespace mirt::ui_kit {

// Outer and inner insets of picker rows, from the theme's desktop tokens.
class AppPickerListItemMetrics final {
public:
    [[nodiscard]] static QMarginsF itemMargin(const QWidget* context);
    [[nodiscard]] static QMarginsF itemPadding(const QWidget* context);
};

} // namespace mirt::ui_kit
