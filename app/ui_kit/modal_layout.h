#pragma once

#include "ui_kit/adaptive_modal_types.h"
#include "ui_kit/app_theme.h"

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <functional>

class QBoxLayout;
class QToolButton;
class QWidget;

namespace mirt::ui_kit {

// Paddings, sizes and buttons shared by modal pages, from the current window and theme.
class ModalLayout final {
public:
    static constexpr double kNarrowMaxWidth = 523;
    static constexpr double kDialogMargin = 24;
    static constexpr double kCornerRadius = 16;
    static constexpr double kTitleBarHeight = 52;

    // Windows at most 523 pixels wide show modals as bottom sheets.
    [[nodiscard]] static bool isAdaptiveModalNarrow(double windowWidth)
    {
        return windowWidth <= kNarrowMaxWidth;
    }
    [[nodiscard]] static bool isAdaptiveModalNarrow(const QWidget* context);

    // The largest dialog box of a size class in a window of `window` size.
    [[nodiscard]] static QSizeF dialogMaxSize(AdaptiveModalSize size, const QSizeF& window);

    [[nodiscard]] static QMarginsF sheetPadding(const AppTheme& theme);
    [[nodiscard]] static QMarginsF bodyPadding(const AppTheme& theme);
    // Sheet padding plus body padding: the padding of form pages.
    [[nodiscard]] static QMarginsF formContentPadding(const AppTheme& theme);
    [[nodiscard]] static QMarginsF settingsListContentPadding(const AppTheme& theme);

    // Title bar: the icon button's own edge padding (8 when the theme sets none), the outer
    // inset that brings its icon to 16 from the edge, and the row's horizontal padding.
    [[nodiscard]] static double navBarIconButtonEdgePadding(const AppTheme& theme);
    [[nodiscard]] static double navBarIconSlotOuterInset(const AppTheme& theme);
    [[nodiscard]] static QMarginsF navBarRowPadding(const AppTheme& theme, bool hasLeading,
                                                    bool hasActions);
    // No gap on narrow windows; the toolbar's leading inset on wide ones.
    [[nodiscard]] static double navBarTitleGapAfterLeading(const AppTheme& theme,
                                                           double windowWidth);
    // Adds trailing actions to `row`, spaced by `spacing` when there are two or more.
    static void navBarTrailingActions(QBoxLayout* row, const QList<QWidget*>& actions,
                                      double spacing);

    [[nodiscard]] static QToolButton* closeButton(std::function<void()> onPressed,
                                                  const QString& tooltip, const AppTheme& theme,
                                                  QWidget* parent = nullptr);
    [[nodiscard]] static QToolButton* backButton(std::function<void()> onPressed,
                                                 const QString& tooltip, const AppTheme& theme,
                                                 QWidget* parent = nullptr);
    // The same with the tool tip "Close" / "Back" in the interface language, following it.
    [[nodiscard]] static QToolButton* closeButton(std::function<void()> onPressed,
                                                  const AppTheme& theme, QWidget* parent = nullptr);
    [[nodiscard]] static QToolButton* backButton(std::function<void()> onPressed,
                                                 const AppTheme& theme, QWidget* parent = nullptr);
};

} // namespace mirt::ui_kit
