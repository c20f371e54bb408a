#pragma once
// What the picture and file tools need from outside the editor: the core, the documents
// root, the clock of the progress overlay, the clipboard and the file picker. The shell
// fills it; tests give their own clipboard and picker.

#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

class QMimeData;
class QWidget;

namespace mirt::core_bridge {
class CoreLibApi;
}
namespace mirt::platform {
class Clock;
}

namespace mirt::editor_tools {

struct VeskoAssetEnvironment {
    core_bridge::CoreLibApi* core = nullptr;
    std::function<QString()> documentsRoot;
    platform::Clock* clock = nullptr;
    // The clipboard's content; empty: the system clipboard.
    std::function<const QMimeData*()> clipboard;
    // Picks picture files (context, allow multiple, at most); empty: the native file dialog.
    std::function<QCoro::Task<QStringList>(QWidget*, bool, int)> pickFiles;
};

} // namespace mirt::editor_tools
