/*
 * Wraps the name field in a row with a cancel and a save button and reports the outcome through
 * two callbacks. Enter and the save button meet in save(), which lets the field validate before
 * the name goes out; the cancel button and Escape both lead to the cancel callback. Either
 * callback may be empty, and the row neither hides nor deletes itself after calling one.
 */
#include "spaces/space_name_input.h"

#include "platform/deferred.h"
#include "platform/localized_text.h"
#include "spaces/space_name_field.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_escape_state.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace mirt::spaces {

namespace {

QToolButton* inputButton(ui_kit::AppIcon icon, const QColor& color, const QString& tooltip,
                         QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(ui_kit::AppIcons::icon(icon, color, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    return button;
}

} // namespace

SpaceNameInput::SpaceNameInput(const QString& initialName, bool showDivider,
                               std::function<void()> onCancel,
                               std::function<void(const QString& name)> onSave, QWidget* parent)
    : QWidget(parent), m_field(new SpaceNameField(initialName, this)), m_showDivider(showDivider),
      m_onCancel(std::move(onCancel)), m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("SpaceNameInput"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* row = new QHBoxLayout(this);
    // With a divider the bottom margin is 3 instead of 2: the extra pixel row is the one
    // paintEvent fills, so the children never cover the line.
    row->setContentsMargins(5, 2, 4, 2 + (showDivider ? 1 : 0));
    row->setSpacing(0);
    row->addWidget(m_field, 1);
    row->addSpacing(6);
    m_cancel = inputButton(ui_kit::AppIcon::close, theme.scheme.onSurfaceVariant,
                           platform::localized("Cancel", "取消"), this);
    m_cancel->setObjectName(QStringLiteral("SpaceNameCancel"));
    row->addWidget(m_cancel, 0, Qt::AlignTop);
    row->addSpacing(4);
    m_save = inputButton(ui_kit::AppIcon::check, theme.scheme.primary,
                         platform::localized("Save", "保存"), this);
    m_save->setObjectName(QStringLiteral("SpaceNameSave"));
    row->addWidget(m_save, 0, Qt::AlignTop);

    connect(m_cancel, &QToolButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    connect(m_save, &QToolButton::clicked, this, &SpaceNameInput::save);
    connect(m_field, &SpaceNameField::submitted, this, &SpaceNameInput::save);
    // The filter sees a key press before the line edit does, which is what lets Escape be taken
    // here.
    m_field->lineEdit()->installEventFilter(this);
}

void SpaceNameInput::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times. Only the first show takes the focus, so hiding and showing
    // the row again keeps the user's caret and selection.
    if (m_focused)
        return;
    m_focused = true;
    // After the first frame, if still shown: focus with the whole text selected.
    platform::defer(this, [this] {
        if (!isVisible())
            return;
        m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
        m_field->lineEdit()->selectAll();
    });
}

void SpaceNameInput::save()
{
    // validate() runs even without a save callback, since it also shows or clears the message. A
    // refused name comes back as none and the callback is not called.
    if (const std::optional<QString> name = m_field->validate(); name && m_onSave)
        m_onSave(*name);
}

bool SpaceNameInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // This Escape is ours: the space settings around it stay open.
            ui_kit::ModalEscapeState::markAdaptiveModalEscapeDeferral();
            if (m_onCancel)
                m_onCancel();
            // The key ends here and does not reach the line edit. Other keys fall through below,
            // Enter among them, which the line edit turns into submitted().
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SpaceNameInput::paintEvent(QPaintEvent*)
{
    if (!m_showDivider)
        return;
    QPainter painter(this);
    // The last pixel row, at height() - 1, across the full width; it ignores the side margins of
    // the layout.
    painter.fillRect(QRect(0, height() - 1, width(), 1),
                     ui_kit::AppThemeNotifier::of(this).scheme.outlineVariant);
}

} // namespace mirt::spaces
