/*
 * Builds the widgets that stand in for the space field and for a sidebar count. The two field
 * variants share fieldFrame, which places the icon and returns a column; each variant fills it
 * with the caption and then either a ring or the error details and Retry. The parts are built
 * under the returned widget, so they go when it does. Colours and texts are taken at the moment of
 * the call.
 */
#include "spaces/space_list_loading_shared.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/elided_text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirt::spaces {

namespace {

using platform::localized;
using ui_kit::AppIcon;
using ui_kit::AppIcons;
using ui_kit::AppTextRole;
using ui_kit::AppTheme;
using ui_kit::AppThemeNotifier;

constexpr int kFieldIconSize = 20;
// With the icon's 20 pixels this puts the column 32 pixels from the start of the row, in the
// loading and the error variant alike.
constexpr int kFieldIconGap = 12;

QLabel* styledLabel(const QString& text, const AppTheme& theme, const QColor& color,
                    QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Without this the label would guess the format and could render markup found in the text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme.font(AppTextRole::bodySmall));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The form's field frame: the folder icon, a gap of 12, and a column aligned to the start.
QVBoxLayout* fieldFrame(QWidget* row, const AppTheme& theme)
{
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kFieldIconGap);
    auto* icon = new QLabel(row);
    icon->setFixedSize(kFieldIconSize, kFieldIconSize);
    icon->setPixmap(AppIcons::icon(AppIcon::folder, theme.scheme.onSurfaceVariant, kFieldIconSize)
                        .pixmap(kFieldIconSize, kFieldIconSize));
    line->addWidget(icon, 0, Qt::AlignTop);
    // The column has no parent yet; addLayout below hands it to the line, which belongs to the
    // row. The returned pointer is thus valid as long as the row's layout, and the caller must not
    // delete it.
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    line->addLayout(column, 1);
    return column;
}

} // namespace

QWidget* SpaceListLoadingShared::propertiesDirectoryRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("SpaceFieldLoading"));
    const AppTheme theme = AppThemeNotifier::of(parent);
    QVBoxLayout* column = fieldFrame(row, theme);
    column->addWidget(
        styledLabel(localized("Space", "空间"), theme, theme.scheme.onSurfaceVariant, row));
    column->addSpacing(8);
    auto* box = new QWidget(row);
    // The ring of 24 is centred in these 48 pixels, with 12 free above and below.
    box->setFixedHeight(48);
    auto* boxLine = new QHBoxLayout(box);
    boxLine->setContentsMargins(0, 0, 0, 0);
    auto* ring = new ui_kit::AppProgressRing(24, 2, box);
    ring->setColor(theme.scheme.primary);
    boxLine->addWidget(ring, 0, Qt::AlignLeft | Qt::AlignVCenter);
    boxLine->addStretch(1);
    column->addWidget(box);
    return row;
}

// Stacks caption, message, detail and Retry, with 4 pixels between the first three. The button
// reports to the caller's function and leaves the row as it is; replacing it is up to the caller.
QWidget* SpaceListLoadingShared::propertiesDirectoryError(std::function<void()> onRetry,
                                                          const QString& error, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("SpaceFieldError"));
    const AppTheme theme = AppThemeNotifier::of(parent);
    QVBoxLayout* column = fieldFrame(row, theme);
    column->addWidget(
        styledLabel(localized("Space", "空间"), theme, theme.scheme.onSurfaceVariant, row));
    column->addSpacing(4);
    column->addWidget(styledLabel(localized("Failed to load spaces", "加载空间失败"), theme,
                                  theme.scheme.error, row));
    column->addSpacing(4);
    // The error text can have any length, so it is held to two lines, unlike the fixed phrases
    // above it.
    auto* detail = new ui_kit::ElidedTextBlock(error, 2, row);
    detail->setObjectName(QStringLiteral("SpaceFieldErrorText"));
    detail->setFont(theme.font(AppTextRole::bodySmall));
    QPalette detailPalette = detail->palette();
    detailPalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    detail->setPalette(detailPalette);
    column->addWidget(detail);
    auto* retry = new QPushButton(AppIcons::icon(AppIcon::refresh, theme.scheme.primary, 18),
                                  localized("Retry", "重试"), row);
    retry->setProperty("variant", QStringLiteral("text"));
    retry->setIconSize(QSize(18, 18));
    // The function moves into the connection. With the row as context the connection ends when the
    // row is destroyed, so the function is not called after that.
    QObject::connect(retry, &QPushButton::clicked, row, [onRetry = std::move(onRetry)] {
        // Calling an empty std::function would throw, so Retry without one does nothing.
        if (onRetry)
            onRetry();
    });
    column->addWidget(retry, 0, Qt::AlignLeft);
    return row;
}

QWidget* SpaceListLoadingShared::sidebarNoteCountPlaceholder(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("SidebarCountPlaceholder"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(8, 0, 0, 0);
    line->setSpacing(0);
    auto* ring = new ui_kit::AppProgressRing(14, 2, box);
    ring->setColor(AppThemeNotifier::of(parent).scheme.onSurfaceVariant);
    line->addWidget(ring, 0, Qt::AlignVCenter);
    // The left margin of 8 and the ring of 14 add up to a width of 22; the height is that of the
    // ring alone.
    box->setFixedSize(8 + 14, 14);
    return box;
}

} // namespace mirt::spaces
