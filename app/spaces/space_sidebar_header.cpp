/*
 * Paints the product header and positions its title and settings button by hand, without a Qt
 * layout. Sizes are worked out afresh from the current width each time, so placing and painting
 * agree without a stored layout. refresh() applies the theme to the child widgets and then calls
 * place(); a resize calls place() alone. The logo is not a child widget: paintEvent() draws it
 * into logoRect(), the same box from which place() measures the title's left edge.
 */
#include "spaces/space_sidebar_header.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_controls.h"
#include "ui_kit/elided_label.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <cmath>

// The resource lives in a static library: it is registered by hand, outside any namespace.
static void initSpacesAssets()
{
    // The macro declares an external function, which inside a namespace would get another name and
    // fail to link. Without the call the linker may drop the resource from the static library.
    Q_INIT_RESOURCE(spaces_assets);
}

namespace mirt::spaces {

namespace {

constexpr int kMaxLogoSize = 32;

} // namespace

SpaceSidebarHeader::SpaceSidebarHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SpaceSidebarHeader"));
    initSpacesAssets();
    // Needs the resource registered above. If the logo cannot be loaded the renderer is invalid,
    // and paintEvent() stops after the background.
    m_logo = new QSvgRenderer(QStringLiteral(":/spaces/MirtNote-Logo.svg"), this);
    m_title = new ui_kit::ElidedLabel(QStringLiteral("Mirt Note"), this);
    m_title->setObjectName(QStringLiteral("SidebarProductTitle"));
    m_settings = new QToolButton(this);
    m_settings->setObjectName(QStringLiteral("SidebarSettingsButton"));
    m_settings->setAutoRaise(true);
    m_settings->setCursor(Qt::PointingHandCursor);
    connect(m_settings, &QToolButton::clicked, this, &SpaceSidebarHeader::settingsPressed);
    platform::followLanguage(m_settings, [button = m_settings] {
        button->setToolTip(platform::localized("Settings", "设置"));
    });
    // Comes last because refresh() and place() use the title and the button created above.
    refresh();
}

void SpaceSidebarHeader::refresh()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    m_dark = theme.isDark();
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    m_title->setPalette(palette);
    const auto button = ui_kit::DesktopCompactButtons::iconButtonThemeFor(theme.userScale());
    const int side = int(std::lround(button.size + 2 * button.padding));
    // Fixed before place() runs, since that reads the button's width and height to align it to the
    // right.
    m_settings->setFixedSize(side, side);
    m_settings->setIconSize(QSize(int(button.iconSize), int(button.iconSize)));
    m_settings->setIcon(ui_kit::AppIcons::icon(
        ui_kit::AppIcon::settings, theme.scheme.onSurfaceVariant, int(button.iconSize)));
    place();
    // The button's new size can change rowHeight(), so the parent layout has to ask for the size
    // hint again.
    updateGeometry();
    update();
}

SpaceSidebarLayout SpaceSidebarHeader::currentLayout() const
{
    // A width of 0 is passed on as unknown and so gets the 280-pixel sizes, not the fully shrunk
    // ones.
    return SpaceSidebarLayout::forWidth(width() > 0 ? std::optional<double>(width())
                                                    : std::nullopt);
}

int SpaceSidebarHeader::rowHeight() const
{
    const SpaceSidebarLayout layout = currentLayout();
    // The row is as high as its tallest piece at full size, so the column does not jump.
    const int content =
        std::max({kMaxLogoSize, m_settings->height(), m_title->sizeHint().height()});
    // With a button and title no taller than the logo this is 32 + 2 * 6 = 44 pixels. A hidden
    // button still counts.
    return int(std::lround(content + 2 * layout.headerVerticalInset));
}

QSize SpaceSidebarHeader::sizeHint() const
{
    return {int(SpaceSidebarLayout::kFullWidth), rowHeight()};
}

QSize SpaceSidebarHeader::minimumSizeHint() const
{
    // The zero width lets the column become narrower than the logo, which paintEvent() then clips.
    return {0, rowHeight()};
}

QRect SpaceSidebarHeader::logoRect() const
{
    const SpaceSidebarLayout layout = currentLayout();
    const double size = layout.logoSize;
    return QRectF(layout.headerHorizontalInset, (height() - size) / 2, size, size).toRect();
}

void SpaceSidebarHeader::place()
{
    const SpaceSidebarLayout layout = currentLayout();
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    // The font goes first, as the title's height below comes from its size hint.
    m_title->setFont(theme.fontOfSize(layout.titleFontSize, 500));
    m_title->setVisible(layout.showsTitle);
    m_settings->setVisible(layout.showsSettings);
    const QRect logo = logoRect();
    const double right = width() - layout.headerHorizontalInset;
    double titleRight = right;
    if (layout.showsSettings) {
        m_settings->move(int(std::lround(right - m_settings->width())),
                         (height() - m_settings->height()) / 2);
        titleRight = right - m_settings->width();
    }
    if (layout.showsTitle) {
        // QRect::right() is the last pixel inside the box, hence the + 1: at 280 the logo covers
        // 16 to 47 and the title starts at 47 + 1 + 8 = 56.
        const double left = logo.right() + 1 + layout.titleGap;
        const int h = m_title->sizeHint().height();
        // A large button in a narrow column can leave less than nothing for the title; its width
        // then stops at 0.
        m_title->setGeometry(int(std::lround(left)), (height() - h) / 2,
                             std::max(0, int(std::lround(titleRight - left))), h);
    }
}

void SpaceSidebarHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SpaceSidebarHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const QColor background = theme.scheme.surfaceContainerLow.isValid()
                                  ? theme.scheme.surfaceContainerLow
                                  : theme.scheme.surface;
    painter.fillRect(rect(), background);
    if (!m_logo->isValid())
        return;
    const SpaceSidebarLayout layout = currentLayout();
    const QRect box = logoRect();
    // Narrow columns clip the logo rather than overlap the edge.
    painter.setClipRect(QRect(0, 0, width() - int(layout.headerHorizontalInset) + 1, height()));
    const double pad = layout.logoPadding;
    const QRectF target = QRectF(box).adjusted(pad, pad, -pad, -pad);
    if (!m_dark) {
        painter.setRenderHint(QPainter::Antialiasing);
        m_logo->render(&painter, target);
        return;
    }
    // Every painted pixel of the logo turns white in dark mode.
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels to stay sharp: a 24-pixel target at ratio 2 gets a 48 by 48 image,
    // still drawn in logical coordinates.
    QImage image((target.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter logoPainter(&image);
        logoPainter.setRenderHint(QPainter::Antialiasing);
        m_logo->render(&logoPainter, QRectF(QPointF(0, 0), target.size()));
        // SourceIn takes the white but keeps the alpha already in the image, so smooth edges
        // survive. It needs this separate transparent image: on the widget itself the opaque
        // background would turn white too.
        logoPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        logoPainter.fillRect(QRectF(QPointF(0, 0), target.size()), Qt::white);
    }
    painter.drawImage(target.topLeft(), image);
}

} // namespace mirt::spaces
