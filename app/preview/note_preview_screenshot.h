#pragma once

#include "preview/saved_file_notice.h"
#include "preview/screenshot_surface.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::core_bridge {
class CoreLibApi;
}
namespace mirt::platform {
class Clock;
class FileDialogs;
class PreferencesStore;
} // namespace mirt::platform

namespace mirt::preview {

class NotePreviewScreen;

// The note preview's "Screenshot": measures the page shown in the preview, renders the note
// again as a screenshot page in an off-screen view (WebViewScreenshot), offers the picture in
// the save dialog and then the saved-file notice. Pages taller than 10000 logical pixels are
// refused before any rendering.
class NotePreviewScreenshot final {
public:
    struct Services {
        platform::Clock& clock;
        // Absent: the process's core.
        std::function<core_bridge::CoreLibApi&()> core;
        platform::FileDialogs& dialogs;
        std::function<QString()> documentsRoot;
        // Absent: the real off-screen web view.
        ScreenshotSurfaceFactory makeSurface;
        // Absent: the desktop's file manager.
        SavedFileNotice::Reveal reveal;
        // Keeps the folder of the last saved picture; absent: none is kept.
        platform::PreferencesStore* preferences = nullptr;
    };

    // Runs the action for `screen` (whose capturing flag and progress dialog are the screen's).
    // Every failure ends in the screen's error toast "Screenshot failed: …"; a screen closed
    // before the picture was offered ends the capture with a notice on its window that it was
    // cancelled. Never raises.
    [[nodiscard]] static QCoro::Task<void> run(NotePreviewScreen& screen, Services services);

    // Offers the picture at `picturePath` for saving under a name made of `title`, in the folder
    // of the last save (else the pictures folder); answers the chosen path, or none when the
    // user cancelled. Raises when the picture cannot be read or the copy cannot be written.
    [[nodiscard]] static QCoro::Task<std::optional<QString>>
    saveToUserChosenLocation(platform::FileDialogs& dialogs, platform::PreferencesStore* preferences,
                             QString picturePath, QString title);
};

} // namespace mirt::preview
