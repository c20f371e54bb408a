#pragma once

#include <QString>
#include <chrono>
#include <optional>

class QWidget;

namespace mirt::ui_kit {

enum class ToastKind { success, info, warning, error };

// How long a toast of `kind` stays: 3 seconds for success, 5 for the others.
[[nodiscard]] std::chrono::milliseconds defaultToastDuration(ToastKind kind);

// Shows `message` as a toast over the whole application window and returns at once; the toast
// closes itself after `duration` (the kind's default when none). It outlives the screen that
// showed it. Without a window that hosts toasts the message is only logged.
void showToast(const QString& message, ToastKind kind,
               std::optional<std::chrono::milliseconds> duration = std::nullopt);
// The same over the window of `context`.
void showToast(QWidget* context, const QString& message, ToastKind kind,
               std::optional<std::chrono::milliseconds> duration = std::nullopt);

} // namespace mirt::ui_kit
