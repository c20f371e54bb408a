#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

namespace mirt::shell {

// The web engine keeps its pages in a sandbox that refuses to start for the root user, and the
// engine then ends the whole process at the first web view (the preview, the site preview).
// Start-up asks here before anything else and shows a notice instead of the application, rather
// than turning the sandbox off on the user's behalf. Whoever turns it off on purpose runs as
// usual.
class WebSandboxRootCheck final {
public:
    // Whether web views would end the process: the effective user is root and the sandbox is
    // not turned off. It is off when QTWEBENGINE_DISABLE_SANDBOX is set (to anything), or when
    // --no-sandbox is among the engine's switches: those of QTWEBENGINE_CHROMIUM_FLAGS when it
    // is set, else the program's arguments after --webEngineArgs.
    [[nodiscard]] static bool refuses(uid_t effectiveUser, const QProcessEnvironment& environment,
                                      const QStringList& arguments);
    // The same for this process.
    [[nodiscard]] static bool refusesThisProcess();

    // The notice in the active language.
    [[nodiscard]] static QString title();
    [[nodiscard]] static QString text();
    // Shows the notice in the stored language and look; `onClosed` runs once it is answered.
    static void showNotice(std::function<void()> onClosed);
};

} // namespace mirt::shell
