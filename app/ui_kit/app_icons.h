#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace mirt::ui_kit {

// The interface's own line icons, drawn as paths so that they take any colour and size.
enum class AppIcon {
    close,
    arrowBack,
    checkCircle,
    info,
    warning,
    error,
    chevronRight,
    copy,
    check,
    arrowDropDown,
    remove,
    add,
    arrowForward,
    refresh,
    deleteOutline,
    folder,
    note,
    inbox,
    settings,
    label,
    labelOff,
    expandMore,
    edit,
    dragHandle,
    // The in-app browser's menu.
    moreVert,
    openInBrowser,
    link,
    // The preview's full-page screenshot.
    camera,
};

class AppIcons final {
public:
    // Paints `icon` into `rect` (a square works best) in `color`.
    static void paint(QPainter& painter, AppIcon icon, const QRectF& rect, const QColor& color);
    // A crisp icon for buttons, rendered at 1x and 2x.
    [[nodiscard]] static QIcon icon(AppIcon icon, const QColor& color, int size = 24);
};

} // namespace mirt::ui_kit
