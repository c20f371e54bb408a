/*
 * Fetches the note list page by page from the core and keeps the rows in step with deletes,
 * restores, pins and editor saves. A change builds a new NoteListState and hands it over in one
 * setState call. A generation number ties an answer to the listing that asked for it: a refresh or
 * a lost core raises it, and an answer with an older number is dropped. Two id sets cover the time
 * between a delete and the listings or saves that cross it. The notifier can be destroyed during a
 * co_await, so members are touched afterwards only once a QPointer was checked.
 */
#include "notes/note_list_notifier.h"

#include "core_bridge/core_lib.h"
#include "platform/logging.h"
#include "spaces/space_id.h"
#include "spaces/tag_utils.h"

#include <QHash>
#include <QSet>

MIRT_LOGGING_CATEGORY(lcNoteList, "mirt.notes.list")

namespace mirt::notes {

using core_bridge::NoteItem;
using core_bridge::NoteListArgs;
using core_bridge::NoteListOut;
using spaces::FilterState;
using spaces::FilterType;

namespace {

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

QString idsText(const QStringList& ids)
{
    return QLatin1Char('[') + ids.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// Must be called from inside a catch block, since it describes std::current_exception().
void logFailure(const QString& message)
{
    qCCritical(lcNoteList).noquote()
        << message + QLatin1Char(' ') + platform::Logging::describe(std::current_exception());
}

} // namespace

// The space decides first, and the tag filter can only narrow its answer. One fitting tag is
// enough; a note without tags never passes a tag filter, because any_of over an empty list is
// false.
bool noteMatchesFilter(const FilterState& filter, const std::optional<QString>& spaceId,
                       const QStringList& tags)
{
    bool matches = false;
    switch (filter.type()) {
    case FilterType::all:
        matches = true;
        break;
    case FilterType::inbox:
        // The editor names no space for a note in the inbox.
        matches = !spaceId || spaces::SpaceId::isInbox(spaceId);
        break;
    case FilterType::trash:
        // While the trash is shown no editor save matches, so patchOrUpsertFromEditor adds no row
        // and takes out one that is listed.
        matches = false;
        break;
    case FilterType::space:
        matches = spaceId == filter.spaceId;
        break;
    }
    if (!matches || !filter.tagFullPath || filter.tagFullPath->isEmpty()) {
        return matches;
    }
    // The core lists a note under a tag and under each of that tag's ancestors.
    return std::any_of(tags.begin(), tags.end(), [&](const QString& tag) {
        const QString stored = tag.trimmed();
        return spaces::TagUtils::isSameTag(stored, filter.tagFullPath) ||
               spaces::TagUtils::isAncestor(filter.tagFullPath, stored);
    });
}

NoteListNotifier::ViewRegistration::ViewRegistration(NoteListNotifier* notifier)
    : m_notifier(notifier)
{
    ++notifier->m_mountedViews;
}

// The source gives up its pointer, so a moved registration is counted down once and not twice.
NoteListNotifier::ViewRegistration::ViewRegistration(ViewRegistration&& other) noexcept
    : m_notifier(std::exchange(other.m_notifier, nullptr))
{}

NoteListNotifier::ViewRegistration::~ViewRegistration()
{
    if (m_notifier) {
        --m_notifier->m_mountedViews;
    }
}

NoteListNotifier::NoteListNotifier(Services services) : m_services(std::move(services))
{
    // The baseline for onCoreReadinessChanged. A core that is already ready causes no load here;
    // the first one must be asked for.
    m_lastReady = m_services.links.coreReadiness().isReady;
    connect(&m_services.links, &NoteListLinks::coreReadinessChanged, this,
            &NoteListNotifier::onCoreReadinessChanged);
}

core_bridge::CoreLibApi& NoteListNotifier::api() const
{
    return m_services.api ? m_services.api() : core_bridge::coreApi();
}

std::optional<QString> NoteListNotifier::storedSearchQuery() const
{
    return nonEmpty(state().searchQuery);
}

NoteListNotifier::ViewRegistration NoteListNotifier::registerMountedView()
{
    return ViewRegistration(this);
}

void NoteListNotifier::onCoreReadinessChanged()
{
    const NoteListLinks::CoreReadiness readiness = m_services.links.coreReadiness();
    // Only a flip of isReady acts; a repeated ready signal would otherwise restart the listing and
    // empty the rows.
    if (readiness.isReady == m_lastReady) {
        return;
    }
    m_lastReady = readiness.isReady;
    if (readiness.isReady) {
        (void)loadNotes(m_services.filter.state(), storedSearchQuery(), true);
    } else if (!readiness.errorText.isEmpty()) {
        applyUnavailable(readiness);
    }
}

void NoteListNotifier::applyUnavailable(const NoteListLinks::CoreReadiness& readiness)
{
    // Answers still on their way belong to a listing that no longer exists.
    ++m_generation;
    NoteListState unavailable;
    // Completed without rows means settled: a later call for a further page returns early, and
    // only a refresh starts a listing again.
    unavailable.isLoadCompleted = true;
    setState(std::move(unavailable));
    if (!readiness.errorText.isEmpty()) {
        qCWarning(lcNoteList).noquote()
            << QStringLiteral("Core not initialised, note list skips loading:")
            << readiness.errorText;
    }
}

// Takes its arguments by value, because the coroutine needs them after the caller's objects may be
// gone. It publishes a loading state, awaits one page, then merges it into the state as it is by
// then.
QCoro::Task<void> NoteListNotifier::loadNotes(FilterState filter,
                                              std::optional<QString> searchQuery, bool isRefresh)
{
    const NoteListLinks::CoreReadiness readiness = m_services.links.coreReadiness();
    if (!readiness.isReady) {
        applyUnavailable(readiness);
        co_return;
    }
    searchQuery = nonEmpty(searchQuery);
    quint64 generation = m_generation;
    // One new state: watchers that act when the list settles must not see an idle empty list
    // at the start of every refresh.
    NoteListState loading;
    // A refresh goes ahead even during a running load, as the raised number makes the older answer
    // void. It starts from an empty state, so old rows, cursor and loadError go at once. A further
    // page is refused while a load runs and after the last page.
    if (isRefresh) {
        generation = ++m_generation;
        loading.searchQuery = searchQuery;
        // The new listing tells for itself which notes exist, except those whose delete has
        // not answered yet: the listing may be read before the delete is done.
        m_deletedSinceRefresh = m_deleting;
    } else if (state().isLoading || state().isLoadCompleted) {
        co_return;
    } else {
        loading = state();
    }
    loading.isLoading = true;
    setState(std::move(loading));

    const std::optional<QString> cursor = isRefresh ? std::nullopt : state().cursor;
    const NoteListCursorMode mode =
        searchQuery ? NoteListCursorMode::offsetOnly : NoteListCursorMode::keysetAfterOffsetCap;
    QPointer self(this);
    try {
        QCoro::Task<NoteListOut> call = [&]() {
            if (filter.isTrash()) {
                return api().noteListDeleted(cursor);
            }
            NoteListArgs args{
                .filter = filter.spaceId.value_or(QStringLiteral("all")),
                .tags = filter.tagFullPath
                            ? std::optional<QStringList>(QStringList{*filter.tagFullPath})
                            : std::nullopt,
                .cursor = cursor,
                .tag = filter.tagFullPath};
            return searchQuery ? api().noteSearch(std::move(args), searchQuery)
                               : api().noteList(std::move(args));
        }();
        const NoteListOut answer = co_await std::move(call);
        // The order matters: m_generation is a member, so self has to be tested first. A stale
        // answer changes nothing, not even isLoading, which may by now belong to a newer listing.
        if (!self || generation != m_generation) {
            co_return;
        }
        // A note deleted while the page was on its way may still be in it, read before the
        // delete: it must not come back.
        std::vector<NoteItem> page = *answer.items;
        // An empty answer ends the listing. It must be tested before the erase below: a page of
        // two notes that were both deleted here becomes empty too, yet more pages may follow.
        const bool lastPage = page.empty();
        std::erase_if(
            page, [&](const NoteItem& item) { return m_deletedSinceRefresh.contains(item.id); });
        NoteListState next = state();
        // A further page may repeat rows already held: an editor save put its note in first,
        // or the listing moved under the page's offset. The held row keeps its place and the
        // offsets go on from the rows held; a page of nothing but repeats still moves on.
        const QSet<QString>& held = m_heldIds.of(isRefresh ? NoteRows() : next.items);
        const auto isHeld = [&held](const NoteItem& item) { return held.contains(item.id); };
        const auto repeats = static_cast<qsizetype>(std::ranges::count_if(page, isHeld));
        // With 20 rows held and a page of 20 that repeats 1, count is 19, and 19 + 20 = 39 is the
        // number of rows after the merge. If all 20 repeat, count stays 20, since 0 + 20 would
        // lead no further than the rows already held.
        qsizetype count = next.items.size();
        if (isRefresh) {
            count = 0;
        } else if (repeats < static_cast<qsizetype>(page.size())) {
            count -= repeats;
        }
        // Has to run before the repeats are erased and the page is moved away, because count still
        // reckons with them. Without a new cursor the old one stays.
        if (std::optional<QString> nextCursor = computeNoteListNextCursor(count, mode, page)) {
            next.cursor = std::move(nextCursor);
        }
        std::erase_if(page, isHeld);
        next.items = isRefresh ? NoteRows(std::move(page)) : next.items.appended(std::move(page));
        next.isLoading = false;
        next.isLoadCompleted = lastPage;
        if (searchQuery) {
            next.searchQuery = searchQuery;
        }
        next.loadError = nullptr;
        setState(std::move(next));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self || generation != m_generation) {
            co_return;
        }
        const QString text = platform::Logging::describe(error);
        qCCritical(lcNoteList).noquote() << QStringLiteral("Loading notes failed:") << text;
        // Rows, cursor and isLoadCompleted are kept, so asking for the further page again starts
        // from the same cursor.
        NoteListState failed = state();
        failed.isLoading = false;
        failed.loadError = error;
        setState(std::move(failed));
        m_services.analytics.trackFailure(QStringLiteral("note_load_fail"), {}, error, text);
    }
}

QCoro::Task<void> NoteListNotifier::refresh(FilterState filter,
                                            std::optional<QString> searchQuery)
{
    co_await loadNotes(std::move(filter), std::move(searchQuery), true);
}

QCoro::Task<void> NoteListNotifier::refreshFromHomeAfterFilterChange(FilterState filter)
{
    if (hasMountedView()) {
        co_return;
    }
    co_await refresh(std::move(filter));
}

QCoro::Task<void> NoteListNotifier::reloadAfterCoreRetry()
{
    co_await refresh(m_services.filter.state(), storedSearchQuery());
}

void NoteListNotifier::patchOrUpsertFromEditor(const EditorNoteSave& save)
{
    // A save that lands after its note was deleted must not bring the row back.
    if (m_deletedSinceRefresh.contains(save.noteId)) {
        return;
    }
    // Refers into the current state, so it has to be used up before setState replaces that state.
    const NoteRows& rows = state().items;
    const qsizetype index = rows.indexOf(save.noteId);
    const bool matches = noteMatchesFilter(m_services.filter.state(), save.spaceId, save.tags);
    const core_bridge::CoreList<QString> tags(std::vector<QString>(save.tags.begin(),
                                                                   save.tags.end()));
    NoteListState next = state();
    if (index >= 0 && !matches) {
        next.items = rows.removedAt(index);
    } else if (index < 0) {
        // noteMatchesFilter does not look at search text, so nothing here could tell whether a new
        // note belongs in a search listing.
        if (!matches || storedSearchQuery() || !state().hasListedPage()) {
            return;
        }
        // The core lists pinned notes first: a new note comes right after them.
        qsizetype at = 0;
        // Two pinned rows before a plain one give at = 2; with nothing but pinned rows the note
        // goes to the end.
        while (at < rows.size() && rows.at(at).isPinned()) {
            ++at;
        }
        next.items = rows.inserted(at, NoteItem{.id = save.noteId,
                                                .title = save.title,
                                                .summary = save.summary,
                                                .snippet = std::nullopt,
                                                .createdAt = save.createdAt,
                                                .updatedAt = save.updatedAt,
                                                .deletedAt = std::nullopt,
                                                .spaceId = save.spaceId,
                                                .spaceName = save.spaceName,
                                                .pinned = 0,
                                                .tags = tags});
    } else {
        // Starts from a copy of the held row, so pinned, createdAt, deletedAt and snippet keep
        // their values. The row stays in its place although updatedAt changes.
        NoteItem row = rows.at(index);
        row.title = save.title;
        row.summary = save.summary;
        row.updatedAt = save.updatedAt;
        row.spaceId = save.spaceId;
        row.spaceName = save.spaceName;
        row.tags = tags;
        next.items = rows.replaced(index, std::move(row));
    }
    setState(std::move(next));
}

QCoro::Task<void> NoteListNotifier::deleteNotes(QStringList noteIds, bool permanent)
{
    if (noteIds.isEmpty()) {
        co_return;
    }
    QPointer self(this);
    // Marked before the call, so a save or page that lands while it runs already finds the note
    // deleted. m_deleting carries the mark across a refresh, which would otherwise clear it.
    for (const QString& id : noteIds) {
        m_deletedSinceRefresh.insert(id);
        m_deleting.insert(id);
    }
    try {
        QCoro::Task<void> call = permanent ? api().noteDeletePermanent(noteIds)
                                           : api().noteDelete(noteIds);
        // Only a failure while awaiting the delete takes the marks back. If updating the recent
        // notes fails later, the core has already accepted the delete, so the ids stay in
        // m_deletedSinceRefresh.
        try {
            co_await std::move(call);
        } catch (...) {
            if (self) {
                for (const QString& id : noteIds) {
                    m_deletedSinceRefresh.remove(id);
                    m_deleting.remove(id);
                }
            }
            throw;
        }
        if (!self) {
            co_return;
        }
        for (const QString& id : noteIds) {
            m_deleting.remove(id);
        }
        co_await m_services.recentNotes().removeAll(noteIds);
        if (self) {
            removeNotesLocally(noteIds);
        }
    } catch (...) {
        logFailure(QStringLiteral("批量删除笔记失败: noteIds=") + idsText(noteIds) +
                   QStringLiteral(", permanent=") + flagText(permanent));
        throw;
    }
}

QCoro::Task<void> NoteListNotifier::restoreNotes(QStringList noteIds)
{
    if (noteIds.isEmpty()) {
        co_return;
    }
    // Titles are collected before the first co_await, because the rows can change while the core
    // works.
    QHash<QString, QString> titles;
    QSet<QString> wanted;
    for (const QString& id : noteIds) {
        if (const QString trimmed = id.trimmed(); !trimmed.isEmpty()) {
            wanted.insert(trimmed);
        }
    }
    state().items.forEach([&](const NoteItem& item) {
        if (wanted.contains(item.id)) {
            titles.insert(item.id, item.title);
        }
    });
    QPointer self(this);
    // The marks go before the call, so that a page or save arriving during it can show the notes
    // again.
    for (const QString& id : noteIds) {
        m_deletedSinceRefresh.remove(id.trimmed());
    }
    try {
        QCoro::Task<void> call = api().noteRestoreDelete(noteIds);
        co_await std::move(call);
        // Awaited one at a time to keep the given order. An id that was not listed is recorded
        // with an empty title.
        for (const QString& id : noteIds) {
            if (!self) {
                co_return;
            }
            co_await m_services.recentNotes().recordOpened(id, titles.value(id.trimmed()));
        }
        if (self) {
            applyRestoredNotesLocally(noteIds);
        }
    } catch (...) {
        logFailure(QStringLiteral("批量恢复笔记失败: noteIds=") + idsText(noteIds));
        throw;
    }
}

QCoro::Task<void> NoteListNotifier::setPinnedForNotes(QStringList noteIds, bool isPinned)
{
    if (noteIds.isEmpty()) {
        co_return;
    }
    QPointer self(this);
    try {
        // The first failure ends the loop: pins set by earlier calls stay in the core, later notes
        // are untouched and the refresh below is not reached.
        for (const QString& id : noteIds) {
            QCoro::Task<void> call = api().noteMaskAsPinned(id, isPinned);
            co_await std::move(call);
            if (!self) {
                co_return;
            }
        }
        // Pins change the order of the rows, so the listing is read again. Filter and search text
        // are taken now, after the calls, to fit what is shown by then.
        co_await refresh(m_services.filter.state(), storedSearchQuery());
    } catch (...) {
        logFailure(QStringLiteral("批量置顶/取消置顶失败: noteIds=") + idsText(noteIds) +
                   QStringLiteral(", isPinned=") + flagText(isPinned));
        throw;
    }
}

void NoteListNotifier::removeNotesLocally(const QStringList& noteIds)
{
    if (noteIds.isEmpty() || state().items.isEmpty()) {
        return;
    }
    const QSet<QString> ids(noteIds.begin(), noteIds.end());
    NoteListState next = state();
    next.items = next.items.removedIf([&](const NoteItem& item) { return ids.contains(item.id); });
    // Watchers hear nothing when none of the ids was listed.
    if (next.items.size() != state().items.size()) {
        setState(std::move(next));
    }
}

void NoteListNotifier::applyRestoredNotesLocally(const QStringList& noteIds)
{
    if (noteIds.isEmpty() || state().items.isEmpty()) {
        return;
    }
    // In the trash a restored note no longer belongs to the listing; under other filters its row
    // stays and only loses deletedAt.
    if (m_services.filter.state().isTrash()) {
        removeNotesLocally(noteIds);
        return;
    }
    QSet<QString> ids;
    for (const QString& id : noteIds) {
        if (const QString trimmed = id.trimmed(); !trimmed.isEmpty()) {
            ids.insert(trimmed);
        }
    }
    if (ids.isEmpty()) {
        return;
    }
    NoteListState next = state();
    next.items = next.items.mapped([&](const NoteItem& item) -> std::optional<NoteItem> {
        // Nullopt stands for a row with nothing to change: one that was not restored, or that
        // carries no deletion time.
        if (!ids.contains(item.id) || !item.deletedAt) {
            return std::nullopt;
        }
        NoteItem restored = item;
        restored.deletedAt.reset();
        return restored;
    });
    setState(std::move(next));
}

} // namespace mirt::notes
