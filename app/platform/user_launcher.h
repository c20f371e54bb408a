#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

class QProcess;

namespace mirt::platform {

// Starts programs for the user: the browser and the desktop's opener, the package installer,
// the file manager. The program narrows its own file mask (`FileModes`) and sets rendering
// variables for itself; what it starts for the user runs as if the user had started it, with
// the user's mask and the environment the program was given. Helpers that serve the program
// itself (the formula typesetter, the web engine) keep the program's settings.
class UserLauncher final {
public:
    // Remembers the environment as given; call first in main, before anything sets a variable.
    // Later calls change nothing.
    static void rememberUserEnvironment();
    // The present environment with every variable added or changed since it was remembered
    // put back as it was. Variables taken away stay away: the window system's start-up token
    // is this window's, not the next program's.
    [[nodiscard]] static QProcessEnvironment userEnvironment();
    // Gives `process` the user's environment and file mask, for a program the caller waits on.
    static void prepare(QProcess& process);
    // Starts `program` (a full path) detached from this process, so it outlives it; false when
    // it could not be run.
    [[nodiscard]] static bool startDetached(const QString& program, const QStringList& arguments);
    // Hands a web address or a local file to the desktop's opener (xdg-open); false when there
    // is none or it could not be run.
    [[nodiscard]] static bool openWithDesktop(const QUrl& address);
};

} // namespace mirt::platform
