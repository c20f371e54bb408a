#include "app_delegate.h"
#include "main_window.h"

#include "shell/app_engine_view.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The preview's URL scheme must be known before the application object exists.
    mirt::shell::AppEngineView::prepareProcess();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MirtNote"));
    QApplication::setApplicationDisplayName(QStringLiteral("Mirt Note"));
    QApplication::setApplicationVersion(QStringLiteral(MIRT_VERSION));

    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();

    MainWindow window;
    window.show();
    delegate.applicationDidFinishLaunching();

    return QApplication::exec();
}
