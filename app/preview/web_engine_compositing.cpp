#include "preview/web_engine_compositing.h"

#include <QtGlobal>

namespace mirt::preview {

void WebEngineCompositing::chooseForProcess()
{
    // A user's or a packager's choice of scene graph wins.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        return;
    qputenv("QT_QUICK_BACKEND", "software");
}

} // namespace mirt::preview
