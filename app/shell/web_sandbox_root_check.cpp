/*
 * Answers whether the process has to stop because it runs as root while the web engine's sandbox
 * is still on, and supplies the notice for that case. The decision depends on nothing but the
 * user, environment and arguments passed in; a thin wrapper feeds it the real ones. Showing the
 * notice logs a warning, sets the language, then passes the texts and the caller's callback on.
 */
#include "shell/web_sandbox_root_check.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "shell/standalone_notice.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <unistd.h>

MIRT_LOGGING_CATEGORY(lcWebSandboxRootCheck, "mirt.shell.sandbox")

namespace mirt::shell {

bool WebSandboxRootCheck::refuses(uid_t effectiveUser, const QProcessEnvironment& environment,
                                  const QStringList& arguments)
{
    if (effectiveUser != 0 || environment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")))
        return false;
    // The engine reads its switches from the variable when it is set, even empty, and then
    // ignores the arguments.
    const QString flagsVariable = QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS");
    const QString noSandbox = QStringLiteral("--no-sandbox");
    if (environment.contains(flagsVariable)) {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        // The switch counts only as a whole token: "--a --no-sandbox" splits into two and gives
        // false. An empty value splits into one empty string and gives true, whatever the
        // arguments hold.
        return !environment.value(flagsVariable).split(space).contains(noSandbox);
    }
    const qsizetype from = arguments.indexOf(QStringLiteral("--webEngineArgs"));
    // Without the marker indexOf gives -1 and the answer is true. A --no-sandbox placed before the
    // marker does not count either, because mid() starts just past it.
    return from < 0 || !arguments.mid(from + 1).contains(noSandbox);
}

bool WebSandboxRootCheck::refusesThisProcess()
{
    // The effective user decides, not the real one. arguments() needs the application object to
    // exist already.
    return refuses(::geteuid(), QProcessEnvironment::systemEnvironment(),
                   QCoreApplication::arguments());
}

QString WebSandboxRootCheck::title()
{
    return platform::localized("Mirt Note cannot run as root", "Mirt Note 无法以 root 用户运行");
}

QString WebSandboxRootCheck::text()
{
    return platform::localized(
        "Mirt Note was started as the root user. Its web views, such as the note preview, run "
        "in a sandbox that does not start for root, so Mirt Note cannot run this way. Start "
        "Mirt Note again as your normal user. To run it as root anyway, without the sandbox, "
        "start it with the environment variable QTWEBENGINE_DISABLE_SANDBOX=1.",
        "Mirt Note 以 root 用户身份启动。它的网页视图（例如笔记预览）运行在沙箱中，而沙箱不能以 "
        "root 身份启动，因此 Mirt Note 无法以这种方式运行。请以普通用户身份重新启动 Mirt Note。"
        "如仍要以 root 身份运行（不使用沙箱），请设置环境变量 QTWEBENGINE_DISABLE_SANDBOX=1 "
        "后再启动。");
}

void WebSandboxRootCheck::showNotice(std::function<void()> onClosed)
{
    qCWarning(lcWebSandboxRootCheck).noquote()
        << QStringLiteral("Started as root: the web engine's sandbox does not run for root, so "
                          "the application does not start. Start it as a normal user (or set "
                          "QTWEBENGINE_DISABLE_SANDBOX=1 to run without the sandbox, at your "
                          "own risk).");
    // No frame has set the language yet: the stored choice, else the system's.
    platform::ActiveLocalization::instance().setKind(StandaloneNotice::storedLanguage());
    // The strings are picked here, after setKind, so they come out in the language just set.
    StandaloneNotice::show(title(), text(), platform::localized("OK", "好的"),
                           StandaloneNotice::storedTheme(), std::move(onClosed));
}

} // namespace mirt::shell
