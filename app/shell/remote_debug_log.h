#pragma once

#include <QString>

class QWidget;

namespace mirt::shell {

// Tagged diagnostic lines of the adaptive modal and its keyboard avoidance; written in every
// build, unlike the development loggers.
class RemoteDebugLog final {
public:
    static void log(const QString& message, const QString& tag);
    // Logs the window's size and the keyboard's and safe area's bottom insets under `tag`.
    static void logKeyboardInsets(const QString& tag, const QWidget* context, int buildCount);

    // "[<tag>] <message>".
    [[nodiscard]] static QString formatLine(const QString& message, const QString& tag);
    // " build #<n> viewInsets.bottom=<x.x> size=(<w>x<h>) padding.bottom=<x.x>".
    [[nodiscard]] static QString keyboardInsetsMessage(const QWidget* context, int buildCount);
};

} // namespace mirt::shell
