#pragma once

#include "shell/core_library_bootstrap_state.h"
#include "shell/desktop_window_lifecycle.h"
#include "shell/documents_root_lock.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class BinaryMessenger;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::shell {

class AppEngineView;

// The services that start-up awaits, in the order it uses them. Real ones by default;
// tests replace single steps to make them fail or to watch the order.
struct StartupSteps {
    std::function<QCoro::Task<void>()> coreLibInit;
    std::function<QCoro::Task<void>()> initTimeZone;
    std::function<QCoro::Task<QString>()> getAppDocumentsDirectory;
    // Takes the documents root for this process.
    std::function<DocumentsRootLock::Outcome(QString documentsRoot)> lockDocumentsRoot;
    // Tells the user why the root cannot be taken (another running copy holds it, or the folder
    // cannot be written) and ends this copy once they have read it.
    std::function<void(QString documentsRoot, DocumentsRootLock::Outcome why)>
        documentsRootUnavailable;
    // Starts the log file in the root's "logs" folder.
    std::function<void(QString documentsRoot)> installLogFile;
    std::function<QCoro::Task<void>(QString documentsRoot)> bootstrapDocumentsFiles;
    // Reads the Markdown highlight themes from the root and registers the editor's font names.
    std::function<QCoro::Task<void>(QString documentsRoot)> loadMdStyles;
    std::function<QCoro::Task<void>(QString documentsRoot)> initLibrary;
    std::function<QCoro::Task<QString>()> localApiStart;
    std::function<void(QString documentsRoot)> scheduleStaleAppLogsCleanup;
    std::function<QCoro::Task<void>()> externalKeyboardInit;
    std::function<QCoro::Task<void>(platform::ProviderContainer&)> desktopLayoutBootstrap;
    std::function<QCoro::Task<void>()> desktopWindowBootstrap;
    std::function<QCoro::Task<void>(platform::ProviderContainer&)> restoreLastEditorSession;
    std::function<QCoro::Task<void>(platform::ProviderContainer&)> refreshRecentNotes;
    std::function<void(platform::ProviderContainer&)> startRemoteFonts;
    std::function<void(std::exception_ptr error, QString stackTrace)> seedPendingInitLibraryFailure;
    // Builds the application frame inside the container's view tree.
    std::function<QWidget*(platform::ProviderContainer&)> buildFrame;
    // What the window's close waits for once: the note editor's save of the open note and its
    // view state. None until the editor provides it.
    DesktopWindowLifecycle::ExitPersistence exitPersistence;

    [[nodiscard]] static StartupSteps standard();
};

// What start-up leaves behind for the rest of the process.
struct StartupOutcome {
    CoreLibraryBootstrapState state;
    platform::ProviderContainer* container = nullptr;
};

// Brings the application up in its fixed order and shows the frame in `engine`; the core's
// failures end in a not-ready bootstrap state, never in an exception.
QCoro::Task<StartupOutcome> runStartup(AppEngineView& engine, StartupSteps steps);

// Starts the standard start-up sequence; the engine view calls it once.
void startApplication(AppEngineView& engine);

// Sends "ready" on "loading_complete" once, after the first frame of `root` that really
// painted and then the frame after it.
void notifyLoadingCompleteAfterFirstFrame(QWidget* root, platform::BinaryMessenger& messenger);

// The start-up failure kept for the rest of the process; none when the core came up.
[[nodiscard]] std::exception_ptr startupFailure();
// Forgets the start-up failure; for tests that run start-up more than once in a process.
void resetStartupFailureForTesting();

// For a test program that builds the real window: `prepare` runs on the state container as
// soon as start-up makes it, before anything reads it, so the test can override providers
// with its fakes (an in-memory secure store on a machine without a keyring). The executable
// never sets one; an empty function removes it.
void setContainerPreparationForTesting(std::function<void(platform::ProviderContainer&)> prepare);

} // namespace mirt::shell
