/*
 * Reads picker row insets from the desktop tokens that apply to the given widget, looked up afresh
 * on each call.
 */
#include "ui_kit/app_picker_list_item_metrics.h"

#include "ui_kit/desktop_ui_tokens.h"

namespace mirt::ui_kit {

QMarginsF AppPickerListItemMetrics::itemMargin(const QWidget* context)
{
    return DesktopUiTokens::of(context).pickerItemMargin;
}

QMarginsF AppPickerListItemMetrics::itemPadding(const QWidget* context)
{
    return DesktopUiTokens::of(context).pickerItemPadding;
}

} // namespace mirt::ui_kit
