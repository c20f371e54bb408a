/*
 * Shows the actions for one site as a column of tappable rows under a title and reports the
 * outcome through signals, without performing the action itself. Mouse input is handled by each
 * row, which runs its callback on release, while key input goes to the sheet, which keeps one
 * highlighted index and passes it on to the rows. Both routes end in the same row callback, which
 * emits the chosen action, and closing emits the dismissal instead.
 */
#include "publish/sites/publish_site_actions_sheet.h"

#include "platform/localized_text.h"
#include "publish/sites/publish_site_list_actions.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/picker_key_map.h"
#include "ui_kit/picker_list_focus_controller.h"
#include "ui_kit/theme_binding.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirt::publish {

namespace {

// One row of the sheet: its tint shows from the press (or while the keyboard highlights it),
// its action runs on release inside it.
class SheetActionTile final : public QWidget {
public:
    // The theme is read once from the parent here, so colours, font and scaled spacing are fixed
    // for the life of the tile. At a scale of 1.5 the side margins are 36 and the vertical ones
    // 21.
    SheetActionTile(ui_kit::AppIcon icon, const QString& label, const QColor& color,
                    std::function<void()> onChosen, QWidget* parent = nullptr)
        : QWidget(parent), m_onChosen(std::move(onChosen))
    {
        const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
        const double scale = theme.effectiveScale();
        m_tint = theme.scheme.onSurface;
        // The tint is the text colour at 8 percent opacity, so it lies over the sheet's surface
        // without hiding it.
        m_tint.setAlphaF(0.08f);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
        auto* row = new QHBoxLayout(this);
        const int vertical = qRound(14 * scale);
        row->setContentsMargins(qRound(24 * scale), vertical, qRound(24 * scale), vertical);
        row->setSpacing(qRound(16 * scale));
        auto* glyph = new QLabel;
        ui_kit::ThemeBinding::setLabelIcon(glyph, ui_kit::AppIcons::icon(icon, color, 22), 22);
        row->addWidget(glyph);
        auto* text = new QLabel(label);
        text->setFont(theme.font(ui_kit::AppTextRole::bodyLarge));
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, color);
        text->setPalette(palette);
        row->addWidget(text, 1);
    }

    void setHighlighted(bool highlighted)
    {
        // The sheet calls this on every row after each move, so rows whose state is unchanged skip
        // the repaint.
        if (highlighted == m_highlighted)
            return;
        m_highlighted = highlighted;
        update();
    }
    // The keyboard's way to the same callback that a mouse release runs.
    void choose()
    {
        if (m_onChosen)
            m_onChosen();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Press and highlight share one tint, so a row that is both pressed and highlighted looks
        // no darker.
        if (!m_pressed && !m_highlighted)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), m_tint);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = true;
        update();
        // Accepting the press keeps it from travelling on to the sheet behind the tile.
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only the release position decides whether the row acts, so sliding off before letting go
        // cancels it.
        const bool inside = rect().contains(event->position().toPoint());
        m_pressed = false;
        update();
        // The callback comes last, after the pressed state is settled, because receivers of the
        // signal may take the sheet down.
        if (inside && m_onChosen)
            m_onChosen();
    }
    // Clears a leftover pressed tint. The keyboard highlight is separate state and stays.
    void leaveEvent(QEvent*) override
    {
        if (m_pressed) {
            m_pressed = false;
            update();
        }
    }

private:
    std::function<void()> m_onChosen;
    QColor m_tint;
    bool m_pressed = false;
    bool m_highlighted = false;
};

} // namespace

PublishSiteActionsSheet::PublishSiteActionsSheet(const QString& siteTitle, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PublishSiteActionsSheet"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* column = new QVBoxLayout(this);
    // The sheet's own measures are fixed numbers, unlike the tiles, which multiply theirs by the
    // theme's scale.
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(0);
    auto* handle = new QWidget;
    handle->setFixedSize(32, 4);
    handle->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;")
                              .arg(theme.scheme.onSurfaceVariant.name()));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 0, 12, 8);
    auto* title = new QLabel(siteTitle);
    title->setObjectName(QStringLiteral("PublishSiteActionsSheetTitle"));
    title->setFont(theme.font(ui_kit::AppTextRole::titleMedium));
    title->setWordWrap(true);
    // Caps the title at two lines plus 2 pixels: a line spacing of 20 gives 42. The font must be
    // set before this line, since the metrics come from it.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    header->addWidget(title, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("PublishSiteActionsSheetClose"));
    close->setAutoRaise(true);
    close->setToolTip(platform::localized("Close", "关闭"));
    close->setAccessibleName(close->toolTip());
    close->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::close, theme.scheme.onSurface, 20));
    close->setIconSize(QSize(20, 20));
    close->setFixedSize(32, 32);
    connect(close, &QToolButton::clicked, this, [this] { emit dismissed(); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:%1;").arg(theme.scheme.outlineVariant.name()));
    column->addWidget(divider);

    // The signal carries the enum as an int, so a receiver has to cast it back to
    // PublishSiteListAction.
    auto* edit = new SheetActionTile(ui_kit::AppIcon::edit, platform::localized("Edit", "编辑"),
                                     theme.scheme.onSurface,
                                     [this] { emit chosen(int(PublishSiteListAction::edit)); }, this);
    edit->setObjectName(QStringLiteral("PublishSiteActionsSheetEdit"));
    column->addWidget(edit);
    auto* remove = new SheetActionTile(
        ui_kit::AppIcon::deleteOutline, platform::localized("Delete", "删除"), theme.scheme.error,
        [this] { emit chosen(int(PublishSiteListAction::remove)); }, this);
    remove->setObjectName(QStringLiteral("PublishSiteActionsSheetDelete"));
    column->addWidget(remove);
    // The list follows the order on screen, which the arrow keys rely on. keyPressEvent() casts
    // its entries to SheetActionTile without a check, so nothing but tiles may be added.
    m_rows = {edit, remove};
    // The layer hands the sheet the keyboard: the arrows move a highlight over the rows.
    setFocusPolicy(Qt::StrongFocus);
}

// Movement keys leave the switch with a new index and share the code after it. Taking, closing and
// unknown keys return from inside the switch and leave the highlight as it was.
void PublishSiteActionsSheet::keyPressEvent(QKeyEvent* event)
{
    const int count = int(m_rows.size());
    std::optional<int> next;
    switch (ui_kit::PickerKeyMap::actionFor(*event)) {
    case ui_kit::PickerKeyAction::moveDown:
        next = ui_kit::nextListIndexByDelta(m_highlighted, 1, count);
        break;
    case ui_kit::PickerKeyAction::moveUp:
        next = ui_kit::nextListIndexByDelta(m_highlighted, -1, count);
        break;
    case ui_kit::PickerKeyAction::toStart:
        next = 0;
        break;
    case ui_kit::PickerKeyAction::toEnd:
        next = count - 1;
        break;
    case ui_kit::PickerKeyAction::take:
        // The key is consumed even when no row is highlighted yet, in which case nothing is
        // chosen.
        event->accept();
        if (m_highlighted)
            static_cast<SheetActionTile*>(m_rows[*m_highlighted])->choose();
        return;
    case ui_kit::PickerKeyAction::close:
        event->accept();
        emit dismissed();
        return;
    default:
        // Keys without a meaning here go to the base class, which lets them pass on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    m_highlighted = next;
    // An empty optional equals no index, so without a highlight every row would be switched off.
    for (int i = 0; i < count; ++i)
        static_cast<SheetActionTile*>(m_rows[i])->setHighlighted(m_highlighted == i);
}

void PublishSiteActionsSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double radius = ui_kit::ModalLayout::kCornerRadius;
    // The shape reaches one radius below the widget, where its lower corners are clipped away.
    // Only the top corners look round and the bottom edge stays square.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
    painter.fillPath(path, ui_kit::AppThemeNotifier::of(this).scheme.surface);
}

} // namespace mirt::publish
