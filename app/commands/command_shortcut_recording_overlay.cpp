/*
 * Connects the recording popup to the shortcut bindings and closes the recording when it is done.
 * The popup only reports what the user asked for; the slots here write the chord or remove the
 * override through the bindings notifier. Success, cancelling and a press on the scrim all end in
 * finish(), while a conflict or a failed write returns early and leaves the popup open. The
 * overlay sits in no layout, so it follows its parent's size through an event filter.
 */
#include "commands/command_shortcut_recording_overlay.h"

#include "commands/command_shortcut_bindings_notifier.h"
#include "commands/command_shortcut_recording_popup.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/toast.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace mirt::commands {

MIRT_LOGGING_CATEGORY(lcShortcutRecording, "mirt.commands.recording")

CommandShortcutRecordingOverlay::CommandShortcutRecordingOverlay(
    platform::ProviderContainer& container, QString commandId, std::function<void()> onClose,
    QWidget* parent)
    : QWidget(parent), m_container(&container), m_commandId(std::move(commandId)),
      m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("shortcut-recording-overlay"));
    m_popup = new CommandShortcutRecordingPopup(canRestoreDefault(container, m_commandId), this);
    connect(m_popup, &CommandShortcutRecordingPopup::confirmed, this,
            &CommandShortcutRecordingOverlay::onConfirm);
    connect(m_popup, &CommandShortcutRecordingPopup::restoreDefaultRequested, this,
            &CommandShortcutRecordingOverlay::onRestoreDefault);
    connect(m_popup, &CommandShortcutRecordingPopup::cancelled, this,
            &CommandShortcutRecordingOverlay::finish);
    if (parent) {
        // The scrim covers the palette's whole area and follows its size.
        setGeometry(parent->rect());
        // The parent's resize is seen only through this filter; without it the scrim would keep
        // its first size.
        parent->installEventFilter(this);
    }
    // Puts the overlay above the siblings that are already there.
    raise();
    centrePopup();
}

// Gives false while no bindings have loaded, for a command without a default chord and for a blank
// one. The constructor asks once, so the popup's button does not follow later changes.
bool CommandShortcutRecordingOverlay::canRestoreDefault(platform::ProviderContainer& container,
                                                        const QString& commandId)
{
    const auto& state = container.read(commandShortcutBindingsProvider).state();
    const CommandShortcutBindings* bindings = state.valueOrNull();
    if (!bindings)
        return false;
    const std::optional<QString> chord = bindings->defaultChords().value(commandId);
    return chord && !chord->trimmed().isEmpty();
}

QString CommandShortcutRecordingOverlay::conflictMessage(const QString& otherCommandId)
{
    return platform::localized(QStringLiteral("Shortcut already used by \"%1\"").arg(otherCommandId),
                               QStringLiteral("快捷键已被「%1」占用").arg(otherCommandId));
}

void CommandShortcutRecordingOverlay::onConfirm(const QString& chord)
{
    // The pointer turns null when the container is destroyed first; there is nothing left to write
    // to then.
    if (!m_container)
        return;
    try {
        const std::optional<QString> other =
            m_container->read(commandShortcutBindingsProvider).setUserChord(chord, m_commandId);
        if (other) {
            ui_kit::showToast(this, conflictMessage(*other), ui_kit::ToastKind::warning);
            return;
        }
    } catch (...) {
        platform::Logging::logFailure(lcShortcutRecording(),
                                      QStringLiteral("Saving the shortcut of %1 failed:").arg(m_commandId),
                                      std::current_exception());
        // The notifier has already logged the failure; the entry here adds the command id. The
        // exception ends here because this slot runs from a key press in the event loop. The
        // overlay stays open, so the user can try again.
        return;
    }
    finish();
}

void CommandShortcutRecordingOverlay::onRestoreDefault()
{
    if (!m_container)
        return;
    try {
        m_container->read(commandShortcutBindingsProvider).clearUserOverride(m_commandId);
    } catch (...) {
        platform::Logging::logFailure(
            lcShortcutRecording(),
            QStringLiteral("Restoring the default shortcut of %1 failed:").arg(m_commandId),
            std::current_exception());
        return;
    }
    finish();
}

void CommandShortcutRecordingOverlay::finish()
{
    // The callback is moved out before the call, so a second request finds it empty and does
    // nothing. The local copy also keeps it alive if it deletes this overlay, so no member may be
    // touched after it returns.
    if (auto onClose = std::exchange(m_onClose, nullptr))
        onClose();
}

// Uses the fixed popup width and the height its content asks for. In an 800 by 600 overlay a popup
// 200 high lands at x = (800 - 300) / 2 = 250 and y = (600 - 200) / 2 = 200.
void CommandShortcutRecordingOverlay::centrePopup()
{
    m_popup->adjustSize();
    const QSize size(CommandShortcutRecordingPopup::kWidth, m_popup->sizeHint().height());
    m_popup->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                               size));
}

bool CommandShortcutRecordingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The new geometry triggers resizeEvent(), which centres the popup again.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The resize is only observed; the parent still has to receive it.
    return QWidget::eventFilter(watched, event);
}

void CommandShortcutRecordingOverlay::mousePressEvent(QMouseEvent* event)
{
    // Accepted so that the press does not travel on to the widgets below the scrim.
    event->accept();
    // Presses the popup leaves unhandled, such as on its hint, bubble up to here and must not end
    // the recording.
    if (!m_popup->geometry().contains(event->position().toPoint()))
        finish();
}

void CommandShortcutRecordingOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centrePopup();
}

void CommandShortcutRecordingOverlay::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    // A theme without a valid scrim colour falls back to black; the next line replaces whatever
    // alpha the colour had.
    QColor scrim = theme.scheme.scrim.isValid() ? theme.scheme.scrim : QColor(Qt::black);
    scrim.setAlphaF(static_cast<float>(kScrimOpacity));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The radius starts at 0, which gives a plain rectangle until setCornerRadius() is called.
    path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, scrim);
}

void CommandShortcutRecordingOverlay::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

} // namespace mirt::commands
