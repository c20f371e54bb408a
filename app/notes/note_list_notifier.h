#pragma once

#include "analytics/analytics_service.h"
#include "analytics/analytics_service_provider.h"
#include "core_bridge/core_lib_api.h"
#include "notes/editor_note_save.h"
#include "notes/note_list_links.h"
#include "notes/note_list_state.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "platform/provider_container.h"
#include "spaces/filter_state.h"
#include "spaces/filter_state_notifier.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::notes {

// The rows of the note list for the current filter, fetched from the core page by page and
// searched by it, with pins, deletions, restorations and the editor's saves applied to the
// rows already held. Loads nothing by itself until asked, or until the core becomes ready.
// Every refresh starts a new listing; answers of an older listing (an earlier refresh, or a
// next page of it) are dropped, so the rows always belong to the newest refresh. GUI thread
// only.
class NoteListNotifier final : public platform::Notifier<NoteListState> {
    Q_OBJECT
public:
    struct Services {
        NoteListLinks& links;
        spaces::FilterStateNotifier& filter;
        analytics::AnalyticsService& analytics;
        // Read only when notes are deleted or restored.
        std::function<RecentOpenedNotesNotifier&()> recentNotes;
        // Empty: the binding layer's core.
        std::function<core_bridge::CoreLibApi&()> api;
    };

    // While a note list view is mounted its own refreshes follow the filter.
    class ViewRegistration final {
    public:
        ViewRegistration(ViewRegistration&& other) noexcept;
        ViewRegistration& operator=(ViewRegistration&&) = delete;
        ViewRegistration(const ViewRegistration&) = delete;
        ViewRegistration& operator=(const ViewRegistration&) = delete;
        ~ViewRegistration();

    private:
        friend class NoteListNotifier;
        explicit ViewRegistration(NoteListNotifier* notifier);
        QPointer<NoteListNotifier> m_notifier;
    };

    explicit NoteListNotifier(Services services);

    // Loads one page for the filter and search text (none or empty: no search); `isRefresh`
    // starts the listing again from its first page. A failure never reaches the caller: it is
    // kept in loadError and reported.
    QCoro::Task<void> loadNotes(spaces::FilterState filter, std::optional<QString> searchQuery,
                                bool isRefresh = false);
    QCoro::Task<void> refresh(spaces::FilterState filter,
                              std::optional<QString> searchQuery = std::nullopt);
    // The home screen's refresh after a filter change, without search text. Nothing while a
    // list view is mounted: the view refreshes with its applied search text, and a second
    // refresh would both call the core again and drop the search.
    QCoro::Task<void> refreshFromHomeAfterFilterChange(spaces::FilterState filter);
    [[nodiscard]] ViewRegistration registerMountedView();
    [[nodiscard]] bool hasMountedView() const { return m_mountedViews > 0; }

    // Applies a saved or created note: replaced in place when it still matches the filter,
    // removed when it no longer does, put after the pinned notes when it is new, matches and
    // no search is shown, and the listing has a page back (until then the first page will
    // list it in its place). Ignored for a note deleted here since the last refresh. Matching
    // follows the core's listing: no space id is the inbox, and a tag filter holds sub-tags.
    void patchOrUpsertFromEditor(const EditorNoteSave& save);

    // One core call for all ids, then the recent notes and the rows; failures are logged and
    // raised, and leave the rows as they were.
    QCoro::Task<void> deleteNotes(QStringList noteIds, bool permanent);
    // The restored notes become the most recently opened ones, in the given order.
    QCoro::Task<void> restoreNotes(QStringList noteIds);
    // One call per note, then a refresh with the stored search text.
    QCoro::Task<void> setPinnedForNotes(QStringList noteIds, bool isPinned);
    void removeNotesLocally(const QStringList& noteIds);
    void applyRestoredNotesLocally(const QStringList& noteIds);

    // After a Retry brought the core up: the current filter from its first page.
    QCoro::Task<void> reloadAfterCoreRetry();

private:
    void onCoreReadinessChanged();
    void applyUnavailable(const NoteListLinks::CoreReadiness& readiness);
    [[nodiscard]] std::optional<QString> storedSearchQuery() const;
    [[nodiscard]] core_bridge::CoreLibApi& api() const;

    Services m_services;
    bool m_lastReady = false;
    // Numbers the listings; an answer applies only while its listing is the newest.
    quint64 m_generation = 0;
    int m_mountedViews = 0;
    // Notes deleted from the rows since the last refresh; the editor's saves of them are late
    // and ignored, and a listing answered after the delete leaves them out.
    QSet<QString> m_deletedSinceRefresh;
    // Notes whose delete call has not answered yet.
    QSet<QString> m_deleting;
    // The ids of the rows held, for a further page to leave out the rows it repeats.
    NoteRowIds m_heldIds;
};

// Whether a note with this space and these tags is listed under `filter`, by the core's rules.
[[nodiscard]] bool noteMatchesFilter(const spaces::FilterState& filter,
                                     const std::optional<QString>& spaceId,
                                     const QStringList& tags);

inline const platform::Provider<NoteListNotifier> noteListProvider{
    "noteListProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<NoteListNotifier>(NoteListNotifier::Services{
            container.read(noteListLinksProvider), container.read(spaces::filterStateProvider),
            container.read(analytics::analyticsServiceProvider),
            [&container]() -> RecentOpenedNotesNotifier& {
                return container.read(recentOpenedNotesProvider);
            },
            {}});
    }};

} // namespace mirt::notes
