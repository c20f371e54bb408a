/*
 * Runs a script through the core, waits for it, and then acts on its result or reports its
 * failure. The editor can disappear during the wait, so run checks it again before it touches any
 * interface. Failures are logged in either case, but shown only while the editor remains.
 */
#include "commands/editor_js_command_runner.h"

#include "core_bridge/core_lib_api.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "ui_kit/app_snack_bar.h"

#include <QWidget>

namespace mirt::commands {

MIRT_LOGGING_CATEGORY(lcEditorJsRunner, "mirt.commands.js_runner")

namespace {

// The pointer is tested first, so isMounted is not called for a destroyed widget. An empty
// isMounted counts as mounted.
bool stillShown(const QPointer<QWidget>& context, const std::function<bool()>& isMounted)
{
    return context && (!isMounted || isMounted());
}

} // namespace

// The error must not be null, as rethrowing a null exception_ptr is undefined. "CoreCallException:
// x" becomes "Command execution failed: Error: x" in English.
QString EditorJsCommandRunner::failureText(const std::exception_ptr& error, bool chinese)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("unknown error");
    }
    text.replace(QStringLiteral("CoreCallException"), QStringLiteral("Error"));
    return (chinese ? kFailurePrefixZh : kFailurePrefixEn) + text;
}

QCoro::Task<void> EditorJsCommandRunner::run(QPointer<QWidget> context,
                                             std::function<bool()> isMounted, QString script)
{
    // Members are used after the wait, so the runner must stay alive until the task completes.
    std::exception_ptr failure;
    try {
        const std::optional<QString> result =
            co_await m_inputs.core.runCommand(std::move(script), m_inputs.textCommand);
        if (!stillShown(context, isMounted))
            co_return;
        // An exception thrown by onOpenFindReplace lands in the same catch and is reported like a
        // script failure.
        if (result && result->toLower() == u"find_replace" && m_inputs.onOpenFindReplace)
            m_inputs.onOpenFindReplace();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::Logging::logFailure(lcEditorJsRunner(), QStringLiteral("run a user command"),
                                  failure);
    if (!stillShown(context, isMounted))
        co_return;
    const bool chinese = platform::isChinese(platform::ActiveLocalization::instance().kind());
    ui_kit::AppSnackBar::show(context->window(), failureText(failure, chinese),
                              ui_kit::AppSnackBar::Tint::error, kFailureToastDuration);
}

} // namespace mirt::commands
