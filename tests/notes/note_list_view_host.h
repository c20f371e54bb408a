/*
 * Puts a real note list view in a plain window, wired to a fake core and to state holders that a
 * test can read and change. A test queues pages in the core, refreshes through load() or drives
 * the view, lets posted work run with settle(), and then checks the holders, the recorded calls or
 * the view itself. Callbacks that would reach the rest of the application append to string lists
 * instead. Scroll places outlive a view, so each host forgets them unless told to keep them.
 */
#pragma once
// The note list view in a bare host window against a fake core, with every holder it follows.

#include "../shell_services/task_runner.h"
#include "commands/command_shortcut_focus_scope_notifier.h"
#include "fake_note_core.h"
#include "notes/note_list_model.h"
#include "notes/note_list_search_field.h"
#include "notes/note_list_search_focus_request_notifier.h"
#include "notes/note_list_search_session_notifier.h"
#include "notes/note_list_view.h"
#include "notes/note_selection_mode_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/selected_note_ids_notifier.h"
#include "recent_notes_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace mirt::testing {

using core_bridge::CoreList;
using core_bridge::NoteItem;
using notes::NoteListLinks;
using notes::NoteListNotifier;
using notes::NoteListSearchFocusRequestNotifier;
using notes::NoteListSearchSessionNotifier;
using notes::NoteListView;
using notes::NoteSelectionModeNotifier;
using notes::OpenedNoteIdNotifier;
using notes::RecentOpenedNotesNotifier;
using notes::SelectedNoteIdsNotifier;
using spaces::FilterStateNotifier;

// The source of core readiness. Nothing here makes it notify, so readiness stays at the value the
// host reports when connecting it.
class SilentSource final : public mirt::platform::NotifierBase {};

// Keeps page views and events as one string each in the order they came, so a test can compare the
// whole list at once. Failures are dropped.
class RecordingAnalytics final : public mirt::analytics::AnalyticsService {
public:
    QStringList records;

    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {}
    void trackPageView(const QString& path, const QString& title) override
    {
        records << QStringLiteral("page ") + path + QLatin1Char(' ') + title;
    }
    void trackEvent(const QString& name, const QVariantMap& data) override
    {
        // Only the "source" value is kept from the event's data; without that key the text ends in
        // a space.
        records << QStringLiteral("event ") + name + QLatin1Char(' ') +
                       data.value(QStringLiteral("source")).toString();
    }
};

// Runs several rounds because handling one event may post the next. It does not wait for time to
// pass, so animations and long presses need a polling check such as QTRY_VERIFY.
inline void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// Every holder the view follows, with the view in a host window of a chosen width.
struct ListHost {
    FakeNoteCore core;
    SilentSource bootstrap;
    NoteListLinks links;
    FilterStateNotifier filter;
    RecordingAnalytics analytics;
    RecentNotesFolders folders;
    RecentOpenedNotesNotifier recentNotes{folders.environment()};
    // Optional so that it can be built in the constructor's body, after the links have their
    // readiness source.
    std::optional<NoteListNotifier> notes;
    OpenedNoteIdNotifier opened;
    SelectedNoteIdsNotifier selected;
    NoteSelectionModeNotifier selectionMode;
    NoteListSearchSessionNotifier session;
    NoteListSearchFocusRequestNotifier focusRequest;
    mirt::commands::CommandShortcutFocusScopeNotifier shortcutFocus;
    QStringList locations;
    QStringList commands;
    // What the fake editor beside the list was asked, with the core changes made by then.
    QStringList editorCalls;
    // Declared after the holders and therefore destroyed before them, taking the view, its child,
    // along while everything the view refers to still exists.
    QWidget window;
    // Owned by the window through its Qt parent; it must not be deleted here.
    NoteListView* view = nullptr;

    // Each case starts at the top, whatever place the case before left its list at, unless it
    // asks to keep it.
    explicit ListHost(int width, int height = 600, bool keepScrollPlaces = false)
    {
        if (!keepScrollPlaces) {
            // Has to run before the view is built, since the places are shared by all views and
            // not stored in one.
            NoteListView::forgetScrollPlaces();
        }
        links.connectCoreReadiness(&bootstrap, [] { return NoteListLinks::CoreReadiness{true, {}}; });
        notes.emplace(NoteListNotifier::Services{
            links, filter, analytics,
            [this]() -> RecentOpenedNotesNotifier& { return recentNotes; },
            [this]() -> mirt::core_bridge::CoreLibApi& { return core; }});
        view = new NoteListView(
            NoteListView::Services{
                *notes, filter, opened, selected, selectionMode, session, focusRequest,
                shortcutFocus, analytics,
                [this](const QString& id) { commands << id; },
                [this](const QString& location) { locations << location; },
                [](const std::optional<QString>&) { return std::optional<QString>(); },
                notes::NoteListEditorLink{
                    [this]() -> QCoro::Task<void> {
                        editorCalls << QStringLiteral("clearLastEditorSession");
                        co_return;
                    },
                    [this]() -> QCoro::Task<void> {
                        editorCalls << QStringLiteral("clearEditorUiAfterUnlink after [") +
                                           core.changes.join(QLatin1Char(';')) +
                                           QLatin1Char(']');
                        opened.set(std::nullopt);
                        co_return;
                    }}},
            &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(width, height);
    }

    // The page is queued before the refresh that takes it, and the refresh uses the filter as it
    // stands now. A test that needs another filter sets it first and settles.
    void load(std::vector<NoteItem> rows, std::optional<QString> query = std::nullopt)
    {
        core.pages.push_back(std::move(rows));
        runTask(notes->refresh(filter.state(), std::move(query)));
        settle();
    }
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Keyboard focus is only reported in an active window, and the focus checks depend on it.
        window.activateWindow();
        settle();
    }
    // The page the stack shows at the moment: the list itself or a panel such as the error one.
    [[nodiscard]] QWidget* area() const
    {
        return view->findChild<QStackedWidget*>()->currentWidget();
    }
    [[nodiscard]] QString emptyTitle() const
    {
        return view->findChild<QLabel*>(QStringLiteral("note-list-empty-title"))->text();
    }
    void type(const QString& text)
    {
        // Goes in one character at a time, so the field sees a change for each, as with real
        // typing; setText() would make a single change.
        for (const QChar c : text) {
            view->searchField()->insertPlainText(QString(c));
        }
    }
    // In viewport coordinates, so the rectangle moves with scrolling and lies outside the viewport
    // for a row out of view.
    [[nodiscard]] QRect rowRect(int row) const
    {
        return view->listView()->visualRect(view->model()->index(row));
    }
    [[nodiscard]] qsizetype callCount() const { return static_cast<qsizetype>(core.calls.size()); }
};

inline core_bridge::NoteItem taggedNote(const QString& id, std::vector<QString> tags)
{
    NoteItem item = rowsOf(id, 1).front();
    // rowsOf() numbers its ids, as in "n0", so the plain id is put back here.
    item.id = id;
    item.summary = QStringLiteral("a <b>hit</b> inside");
    item.updatedAt = QStringLiteral("2024-03-05T14:07:00Z");
    item.spaceId = QStringLiteral("s1");
    item.spaceName = QStringLiteral("Work");
    item.tags = CoreList<QString>(std::move(tags));
    return item;
}

} // namespace mirt::testing
