/*
 * Keeps a list of named reload functions to run after the core has come up late, and wires the
 * space and note lists to the core's state. connectCoreDependentHolders hands out callbacks that
 * read the current state when called, then registers the note list's reload;
 * reloadCoreDependentHolders later runs whatever has been registered.
 */
#include "shell/core_dependent_holders.h"

#include "platform/logging.h"
#include "platform/provider_container.h"
#include "notes/note_list_links.h"
#include "notes/note_list_notifier.h"
#include "shell/core_library_bootstrap_state.h"
#include "spaces/space_list_links.h"

MIRT_LOGGING_CATEGORY(lcCoreDependent, "mirt.shell.core_dependent")

namespace mirt::shell {

void CoreDependentHolders::add(QString name, Reload reload)
{
    // An empty function is dropped, since calling it would throw. Names are not checked for
    // duplicates: an entry added twice runs twice.
    if (reload) {
        m_entries.push_back({std::move(name), std::move(reload)});
    }
}

QStringList CoreDependentHolders::names() const
{
    QStringList names;
    for (const Entry& entry : m_entries) {
        names << entry.name;
    }
    return names;
}

void CoreDependentHolders::reloadAll(platform::ProviderContainer& container) const
{
    // A copy: a reload may create holders that add reloads of their own.
    const std::vector<Entry> entries = m_entries;
    // A reload added during this loop is not in the copy and waits for the next call.
    for (const Entry& entry : entries) {
        try {
            entry.reload(container);
        } catch (...) {
            platform::Logging::logFailure(
                lcCoreDependent(),
                QStringLiteral("Reloading after the core became ready failed: ") + entry.name,
                std::current_exception());
        }
    }
}

void reloadCoreDependentHolders(platform::ProviderContainer& container)
{
    container.read(coreDependentHoldersProvider).reloadAll(container);
}

// Not meant to be repeated on one container: a second call would add the note list's reload again.
void connectCoreDependentHolders(platform::ProviderContainer& container)
{
    // Both holders live as long as the container.
    CoreLibraryBootstrapNotifier& bootstrap = container.read(coreLibraryBootstrapProvider);
    container.read(spaces::spaceListLinksProvider).connectCoreReadiness(&bootstrap, [&bootstrap] {
        return spaces::SpaceListLinks::CoreReadiness{bootstrap.state().isReady,
                                                     bootstrap.state().errorText()};
    });
    container.read(notes::noteListLinksProvider).connectCoreReadiness(&bootstrap, [&bootstrap] {
        return notes::NoteListLinks::CoreReadiness{bootstrap.state().isReady,
                                                   bootstrap.state().errorText()};
    });

    // The space counts follow the note list: they reload whenever it settles.
    notes::NoteListNotifier& noteList = container.read(notes::noteListProvider);
    // The callback reports loading, not settled: true means that the note list is still busy.
    container.read(spaces::spaceListLinksProvider).connectNoteList(&noteList, [&noteList] {
        return noteList.state().isLoading;
    });
    container.read(coreDependentHoldersProvider)
        .add(QStringLiteral("noteList"), [](platform::ProviderContainer& owner) {
            (void)owner.read(notes::noteListProvider).reloadAfterCoreRetry();
        });
}

} // namespace mirt::shell
