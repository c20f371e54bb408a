/*
 * Shows one row of the space list and turns mouse input into signals, most of which carry the
 * row's index. Index, space, selection and busy state are fixed by the constructor, so a change of
 * them needs a new row. Mouse events of the handle pass through the event filter and become drag
 * signals, while a left release on the row itself becomes a tap. The row neither moves nor deletes
 * anything; that is left to the receivers of its signals.
 */
#include "spaces/space_item_widget.h"

#include "platform/localized_text.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace mirt::spaces {

namespace {

using platform::localized;
using ui_kit::AppIcon;
using ui_kit::AppIcons;

constexpr int kHandleIconSize = 20;
constexpr int kActionIconSize = 18;

QToolButton* rowButton(AppIcon icon, const QColor& color, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(AppIcons::icon(icon, color, kActionIconSize));
    button->setIconSize(QSize(kActionIconSize, kActionIconSize));
    button->setToolTip(tooltip);
    return button;
}

} // namespace

SpaceItemWidget::SpaceItemWidget(int index, const core_bridge::SpaceItem& space, bool selected,
                                 bool busy, bool showDivider, QWidget* parent)
    : QWidget(parent), m_index(index), m_space(space), m_selected(selected), m_busy(busy),
      m_showDivider(showDivider)
{
    setObjectName(QStringLiteral("SpaceItemWidget"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* row = new QHBoxLayout(this);
    // A row with a divider gets a bottom margin of 3 instead of 2, which keeps the lowest pixel
    // line free for paintEvent.
    row->setContentsMargins(5, 2, 5 + 4, 2 + (showDivider ? 1 : 0));
    row->setSpacing(0);

    m_handle = new QLabel(this);
    m_handle->setObjectName(QStringLiteral("SpaceDragHandle"));
    // The 20-pixel icon sits in a square of 36, so the area that starts a drag reaches 8 pixels
    // beyond the icon on each side.
    m_handle->setFixedSize(kHandleIconSize + 16, kHandleIconSize + 16);
    m_handle->setAlignment(Qt::AlignCenter);
    m_handle->setPixmap(
        AppIcons::icon(AppIcon::dragHandle, theme.scheme.onSurfaceVariant, kHandleIconSize)
            .pixmap(kHandleIconSize, kHandleIconSize));
    m_handle->setCursor(Qt::OpenHandCursor);
    m_handle->installEventFilter(this);
    row->addWidget(m_handle);
    row->addSpacing(8);

    m_title = new QLabel(space.name, this);
    m_title->setObjectName(QStringLiteral("SpaceItemTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    m_title->setMinimumWidth(0);
    // With its width hint ignored, a long name cannot widen the row; the title gets what the
    // handle and the buttons leave over.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    m_title->setPalette(palette);
    row->addWidget(m_title, 1);

    m_edit = rowButton(AppIcon::edit, theme.scheme.primary, QString(), this);
    m_edit->setObjectName(QStringLiteral("SpaceEditButton"));
    m_delete = rowButton(AppIcon::deleteOutline, theme.scheme.error, QString(), this);
    m_delete->setObjectName(QStringLiteral("SpaceDeleteButton"));
    platform::followLanguage(this, [this] {
        m_edit->setToolTip(localized("Edit", "编辑"));
        m_delete->setToolTip(localized("Delete", "删除"));
    });
    row->addWidget(m_edit);
    row->addSpacing(4);
    row->addWidget(m_delete);
    const bool actions = showsActions();
    m_edit->setVisible(actions);
    m_delete->setVisible(actions);
    m_edit->setEnabled(!busy);
    m_delete->setEnabled(!busy);
    connect(m_edit, &QToolButton::clicked, this, [this] { emit editRequested(m_index); });
    connect(m_delete, &QToolButton::clicked, this, &SpaceItemWidget::confirmDelete);
    if (!busy)
        setCursor(Qt::PointingHandCursor);
}

bool SpaceItemWidget::showsActions() const
{
    // Only a busy row that is not selected hides its actions. The selected row keeps them while
    // busy, but the constructor has disabled them.
    return m_selected || !m_busy;
}

void SpaceItemWidget::confirmDelete()
{
    // The method is public, so the disabled button alone would not keep a busy row from asking.
    if (m_busy)
        return;
    const QString text =
        localized(QStringLiteral("Are you sure you want to delete space \"%1\"?").arg(m_space.name),
                  QStringLiteral("确定要删除空间「%1」吗？").arg(m_space.name));
    auto* dialog = new ui_kit::AppAlertDialog();
    dialog->setObjectName(QStringLiteral("SpaceDeleteConfirm"));
    dialog->setTitle(localized("Confirm Delete", "确认删除"));
    dialog->setText(text);
    dialog->addAction(
        {QStringLiteral("cancel"), localized("Cancel", "取消"), ui_kit::AppAlertActionStyle::text});
    dialog->addAction({QStringLiteral("delete"), localized("Delete", "删除"),
                       ui_kit::AppAlertActionStyle::danger});
    QPointer<SpaceItemWidget> self(this);
    const int index = m_index;
    connect(dialog, &ui_kit::AppAlertDialog::finished, this, [self, index](const QString& id) {
        // "cancel" or any other id ends the dialog without a signal.
        if (self && id == QLatin1String("delete"))
            emit self->deleteConfirmed(index);
    });
    dialog->open(this);
}

// Follows a left press on the handle: the press arms the drag, the first move emits dragStarted
// and then dragMoved, later moves emit dragMoved alone, and the release emits dragFinished if
// there was a move. A press and release without a move therefore reports no drag.
bool SpaceItemWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_handle)
        return QWidget::eventFilter(watched, event);
    // The handle drags as soon as the pointer moves; the row itself never does.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !m_busy) {
            m_dragging = false;
            m_pressed = true;
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only an accepted left press sets m_pressed, so moves on a busy row or with another
        // button held start no drag.
        if (!m_pressed)
            break;
        const QPoint global = mouse->globalPosition().toPoint();
        if (!m_dragging) {
            m_dragging = true;
            emit dragStarted(m_index, global);
        }
        emit dragMoved(global);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool wasDragging = m_dragging;
        // Both flags are cleared before dragFinished goes out, so a slot that reacts at once finds
        // the row at rest and the next press starts afresh.
        m_pressed = false;
        m_dragging = false;
        if (wasDragging) {
            emit dragFinished(mouse->globalPosition().toPoint());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SpaceItemWidget::mousePressEvent(QMouseEvent* event)
{
    // An accepted press stays with the row instead of going on to its parent widget.
    event->accept();
}

void SpaceItemWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the row cancels the tap.
    if (event->button() == Qt::LeftButton && !m_busy &&
        rect().contains(event->position().toPoint()))
        emit tapped(m_index);
}

void SpaceItemWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    if (m_selected)
        painter.fillRect(rect(), theme.scheme.surfaceContainerHighest);
    // Drawn after the selection background, which fills the whole row and would otherwise cover
    // it. In a row 40 pixels high the line lies at y = 39.
    if (m_showDivider)
        painter.fillRect(QRect(0, height() - 1, width(), 1), theme.scheme.outlineVariant);
}

} // namespace mirt::spaces
