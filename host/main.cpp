#include "app_delegate.h"
#include "main_window.h"

#include "platform/config_paths.h"
#include "platform/file_modes.h"
#include "shell/app_engine_view.h"
#include "shell/web_sandbox_root_check.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    // First of all: the file mask and the environment the program keeps for itself, the
    // preview's URL scheme.
    mirt::shell::AppEngineView::prepareProcess();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MirtNote"));
    QApplication::setApplicationDisplayName(QStringLiteral("Mirt Note"));
    // Wayland desktops match the window to the installed launcher entry (and its icon) by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.mirtnote.MirtNote"));
    QApplication::setApplicationVersion(QStringLiteral(MIRT_VERSION));
    // Settings and the recent-notes list written by earlier versions were readable by others.
    mirt::platform::FileModes::narrowExisting(
        {mirt::platform::ConfigPaths::configDir(),
         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)});

    // Root without the web engine's sandbox would end at the first web view: the user is told
    // why instead, and nothing of the application starts.
    if (mirt::shell::WebSandboxRootCheck::refusesThisProcess()) {
        mirt::shell::WebSandboxRootCheck::showNotice([] { QCoreApplication::exit(1); });
        return QApplication::exec();
    }

    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();

    MainWindow window;
    window.show();
    delegate.applicationDidFinishLaunching();

    return QApplication::exec();
}
