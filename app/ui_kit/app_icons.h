#pragma once

#include <QColor>
#include <QIcon>
#include <QIconEngine>
#include <functional>
#include <optional>
#include <QRectF>

#include "ui_kit/app_color_scheme.h"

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
    // A crisp icon for buttons, drawn at the size asked for (at most `size` logical pixels).
    // A colour of the installed theme is taken as its role: after a theme switch the icon is
    // drawn in that role's new colour, so buttons built earlier do not keep the old look.
    [[nodiscard]] static QIcon icon(AppIcon icon, const QColor& color, int size = 24);

    // Draws a picture into a square in a colour.
    using Drawing = std::function<void(QPainter&, const QRectF&, const QColor&)>;
    // An icon of any drawing that follows the theme as `icon` does: a colour of the installed
    // theme is taken as its role and drawn in that role's current colour at every paint.
    [[nodiscard]] static QIcon themed(Drawing draw, const QColor& color, int size = 24);
    // The same for pictures rendered whole: a colour, a size in logical pixels and a ratio of
    // device pixels give the picture.
    using PixmapAt = std::function<QPixmap(const QColor&, int size, qreal ratio)>;
    [[nodiscard]] static QIcon themedPixmaps(PixmapAt render, const QColor& color, int size = 24);

private:
    class ThemedIconEngine final : public QIconEngine {
    public:
        ThemedIconEngine(Drawing draw, const QColor& color, int size);

        QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
        void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                   QIcon::State state) override;
        QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
        QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                             qreal scale) override;
        [[nodiscard]] QIconEngine* clone() const override;

    private:
        [[nodiscard]] QColor colorFor(QIcon::Mode mode) const;

        Drawing m_draw;
        QColor m_color;
        int m_size;
        std::optional<QColor AppColorScheme::*> m_role;
    };
};

} // namespace mirt::ui_kit
