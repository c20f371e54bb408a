#include "shell/remote_debug_log.h"

#include <QLoggingCategory>
#include <QWidget>

namespace mirt::shell {

namespace {
// Outside "mirt.*": these lines are kept in release builds too.
Q_LOGGING_CATEGORY(lcRemoteDebug, "vesko.remote_debug")
} // namespace

QString RemoteDebugLog::formatLine(const QString& message, const QString& tag)
{
    return QLatin1Char('[') + tag + QStringLiteral("] ") + message;
}

void RemoteDebugLog::log(const QString& message, const QString& tag)
{
    qCDebug(lcRemoteDebug).noquote() << formatLine(message, tag);
}

QString RemoteDebugLog::keyboardInsetsMessage(const QWidget* context, int buildCount)
{
    // A desktop window has neither a soft keyboard nor a safe area: both insets are 0.
    const QWidget* window = context ? context->window() : nullptr;
    const QSize size = window ? window->size() : QSize();
    return QStringLiteral(" build #%1 viewInsets.bottom=%2 size=(%3x%4) padding.bottom=%5")
        .arg(buildCount)
        .arg(0.0, 0, 'f', 1)
        .arg(size.width())
        .arg(size.height())
        .arg(0.0, 0, 'f', 1);
}

void RemoteDebugLog::logKeyboardInsets(const QString& tag, const QWidget* context, int buildCount)
{
    log(keyboardInsetsMessage(context, buildCount), tag);
}

} // namespace mirt::shell
