/*
 * Maps the reason an overlay closed to a focus action and carries it out later through the event
 * loop. capture() has to run before the overlay takes the focus, or apply() would return it to the
 * wrong widget.
 */
#include "ui_kit/desktop_overlay_focus_restore.h"

#include <QApplication>
#include <QTimer>

namespace mirt::ui_kit {

DesktopOverlayFocusRestoreAction
DesktopOverlayFocusRestore::actionFor(DesktopOverlayFocusRestoreReason reason, bool hasEditorFocus)
{
    switch (reason) {
    case DesktopOverlayFocusRestoreReason::barrierDismiss:
        return DesktopOverlayFocusRestoreAction::none;
    case DesktopOverlayFocusRestoreReason::escape:
    case DesktopOverlayFocusRestoreReason::toggleClose:
        return DesktopOverlayFocusRestoreAction::priorFocus;
    case DesktopOverlayFocusRestoreReason::activate:
        // Without an editor callback, activation falls back to the earlier focus.
        return hasEditorFocus ? DesktopOverlayFocusRestoreAction::editorFocus
                              : DesktopOverlayFocusRestoreAction::priorFocus;
    }
    return DesktopOverlayFocusRestoreAction::none;
}

void DesktopOverlayFocusRestore::capture()
{
    m_priorFocus = QApplication::focusWidget();
    // Set even when no widget had the focus, so isCaptured() does not imply a non-null
    // priorFocusNode().
    m_captured = true;
}

void DesktopOverlayFocusRestore::apply(DesktopOverlayFocusRestoreReason reason,
                                       std::function<void()> requestEditorFocus) const
{
    switch (actionFor(reason, bool(requestEditorFocus))) {
    case DesktopOverlayFocusRestoreAction::none:
        return;
    case DesktopOverlayFocusRestoreAction::editorFocus:
        // After the overlay has gone, so that its teardown does not move the focus again.
        QTimer::singleShot(0, qApp, std::move(requestEditorFocus));
        return;
    case DesktopOverlayFocusRestoreAction::priorFocus: {
        // Nothing was focused at capture, or that widget has since been destroyed.
        if (!m_priorFocus)
            return;
        // The widget is also the timer's context, so destroying it cancels the call.
        QTimer::singleShot(0, m_priorFocus, [target = m_priorFocus] {
            // Checked when the timer fires, not when it is set, because the widget may be hidden
            // or disabled in between.
            const bool canTakeFocus = target && target->isVisible() && target->isEnabled() &&
                                      target->focusPolicy() != Qt::NoFocus;
            if (canTakeFocus)
                target->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    }
}

} // namespace mirt::ui_kit
