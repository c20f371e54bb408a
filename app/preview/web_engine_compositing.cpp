#include "preview/web_engine_compositing.h"

#include <QtGlobal>

namespace mirt::preview {

void WebEngineCompositing::chooseForProcess()
{
    // A user's or a packager's choice of scene graph wins, and with it the window system's
    // OpenGL, which that scene graph may need.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        return;
    qputenv("QT_QUICK_BACKEND", "software");
    // Nothing else in the program draws through OpenGL; without this the X11 plugin still
    // loads the GL driver for the windows (tens of MB of a software rasteriser on machines
    // without a GPU).
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

} // namespace mirt::preview
