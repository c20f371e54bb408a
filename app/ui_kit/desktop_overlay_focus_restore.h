#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace mirt::ui_kit {

// Why a desktop overlay closed.
enum class DesktopOverlayFocusRestoreReason { barrierDismiss, escape, toggleClose, activate };

// What happens to the focus when it closed.
enum class DesktopOverlayFocusRestoreAction { none, priorFocus, editorFocus };

// Remembers where the focus was when an overlay opened and, by the reason the overlay closed,
// gives it back, focuses the editor instead, or leaves it. One per opening.
class DesktopOverlayFocusRestore final {
public:
    // The action for a reason; `hasEditorFocus` tells whether the caller can focus the editor.
    [[nodiscard]] static DesktopOverlayFocusRestoreAction
    actionFor(DesktopOverlayFocusRestoreReason reason, bool hasEditorFocus);

    // Records the widget that has the keyboard focus now (none when nothing has it).
    void capture();
    // Applies the reason's action after the current event has been handled.
    void apply(DesktopOverlayFocusRestoreReason reason,
               std::function<void()> requestEditorFocus = {}) const;

    [[nodiscard]] QWidget* priorFocusNode() const { return m_priorFocus; }
    [[nodiscard]] bool isCaptured() const { return m_captured; }

private:
    QPointer<QWidget> m_priorFocus;
    bool m_captured = false;
};

} // namespace mirt::ui_kit
