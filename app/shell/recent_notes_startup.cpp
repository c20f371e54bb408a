/*
 * Connects the recent-notes environment to the shell's folder lookups, then awaits the list's
 * refresh. The container is held by reference and must outlive the task.
 */
#include "shell/recent_notes_startup.h"

#include "notes/recent_notes_environment.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/provider_container.h"
#include "shell/documents_directory.h"

namespace mirt::shell {

QCoro::Task<void> refreshRecentNotesAtStartup(platform::ProviderContainer& container)
{
    notes::RecentNotesEnvironment& environment =
        container.read(notes::recentNotesEnvironmentProvider);
    // Both callbacks are set before refresh() starts, because loading needs the folders.
    environment.appSupportDirectory = [] { return appSupportDirectory(); };
    environment.documentsRoot = [] { return appDocumentsDirectory(); };
    co_await container.read(notes::recentOpenedNotesProvider).refresh();
}

} // namespace mirt::shell
