/*
 * Wraps an icon row in a margin-free widget of fixed height, so that the row can stand as one
 * entry among a menu's other entries.
 */
#include "ui_kit/web/web_view_more_menu_icon_row_menu_entry.h"

#include "ui_kit/web/web_view_more_menu_icon_row.h"
#include "ui_kit/web/web_view_more_menu_icon_row_metrics.h"

#include <QVBoxLayout>
#include <cmath>

namespace mirt::ui_kit {

WebViewMoreMenuIconRowMenuEntry*
WebViewMoreMenuIconRowMenuEntry::forContext(const QWidget* context, WebViewMoreMenuIconRow* row)
{
    // The height is rounded to whole pixels: 32 at a scale of 1.25 gives 40.
    const double height = WebViewMoreMenuIconRowMetrics::scaledOf(context).rowHeight;
    return new WebViewMoreMenuIconRowMenuEntry(row, int(std::lround(height)));
}

WebViewMoreMenuIconRowMenuEntry::WebViewMoreMenuIconRowMenuEntry(WebViewMoreMenuIconRow* row,
                                                                 int height)
    : m_row(row)
{
    setObjectName(QStringLiteral("WebViewMoreMenuIconRowMenuEntry"));
    setFixedHeight(height);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Adding the row to the layout makes this entry its parent, so the row is deleted together
    // with the entry.
    column->addWidget(row);
}

} // namespace mirt::ui_kit
